// Chooses the back-end that implements platform/window.h. The executable picks one before it
// starts the program; the default is the headless one. The SDL back-end is in a library of its
// own (platform/sdl.h) that only the viewer links: platformselect(platformsdl) picks it once
// platformselectsdl has offered it, and falls back to the headless one otherwise.
#pragma once
#include <cstdint>

enum PlatformKind : int16_t {
    platformheadless,
    platformsdl,
};

void platformselect(PlatformKind kind);
PlatformKind platformcurrent();
