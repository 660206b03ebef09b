// The SDL2 back-end, in a library of its own (pixplatformsdl) so that only the viewer links SDL.
#pragma once

// Selects the SDL back-end for the window layer of platform/window.h.
void platformselectsdl();
