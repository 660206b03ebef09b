// The program's name and version: the viewer's ("PIXSCOPE 0.32", also its window title) and
// pixtool's, which names itself first as command-line tools do ("pixtool (PIXSCOPE) 0.32").
// The number comes from the project's version in CMakeLists.txt, the one place it is set.
#pragma once

const char* versiontext();
const char* toolversiontext();
