/*
 * Defines the shared input state; members without an initialiser start at zero.
 */
#include "screen/inputstate.h"

InputState input;
