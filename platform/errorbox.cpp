/*
 * Passes error text to a single shared hook; the latest one set wins.
 */
#include "platform/errorbox.h"

static void (*errorboxhook)(const char*) = nullptr;

void showerrorbox(const char* text) {
    if (errorboxhook) errorboxhook(text);
}

void seterrorbox(void (*show)(const char* text)) {
    errorboxhook = show;
}
