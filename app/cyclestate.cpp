/*
 * Defines eight process-wide counters and flags with their starting values.
 */
#include "app/cyclestate.h"

int framesProcessed = 0;
int turnFrames = 0;
bool fireHeld = false;
bool hyperspaceHeld = false;
int turnHeld = 0;
bool dumpObjects = false;
int newestFrame = -1;
int frameGap = 1;
