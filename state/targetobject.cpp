#include "state/targetobject.h"

void TargetObject::registerShot(int) {}
