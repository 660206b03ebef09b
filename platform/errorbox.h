// The modal "fatal error" message box. The active display back-end shows it (owned by its
// window when one exists); with no back-end active nothing is shown.
#pragma once

void showerrorbox(const char* text);

// A back-end installs its own box while it is active; null restores "show nothing".
void seterrorbox(void (*show)(const char* text));
