// Chooses the back-end that implements platform/window.h. The executable picks one before it
// starts the program; the default is the headless one.
#pragma once
#include <cstdint>

enum PlatformKind : int16_t {
    platformheadless,
    platformsdl,
};

void platformselect(PlatformKind kind);
PlatformKind platformcurrent();
