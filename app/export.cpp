#include "app/export.h"

char exportdir[512];
char exportname[256];

// The export keys are accepted and leave the files alone until the writers are connected.
void exportentry(Entry*, int16_t, int16_t) {}

void exportall(Entry*, int16_t, char*) {}
