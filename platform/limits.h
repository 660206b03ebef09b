// The window layer's limits that places on both sides of it need: the display start-up, the
// presenter, the headless desktop and the scripted sessions.
//
// Public names: desktopreserve, largestclient.
#pragma once
#include <cstdint>

// The rows a window leaves for the desktop's own bars.
constexpr int32_t desktopreserve = 64;
// A client area larger than an 8K display is cut to this, so that a bad size cannot ask for
// more memory than any screen needs.
constexpr int32_t largestclient = 8192;
