// Wrong way: the machine's model is plain C++ and links no part of Qt.
#include "machine/game.h"
#include <QString>
