/*
 * Returns the two version texts, each one literal joined at compile time from a name and
 * PIXSCOPE_VERSION.
 */
#include "support/version.h"

#ifndef PIXSCOPE_VERSION
#error "the build sets PIXSCOPE_VERSION from the project's version"
#endif

const char* versiontext() {
    return "PIXSCOPE " PIXSCOPE_VERSION;
}

const char* toolversiontext() {
    return "pixtool (PIXSCOPE) " PIXSCOPE_VERSION;
}
