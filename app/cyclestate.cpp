#include "app/cyclestate.h"

int framesProcessed = 0;
int turnFrames = 0;
bool fireHeld = false;
bool hyperspaceHeld = false;
bool dumpObjects = false;
