// The program's name and version as both programs print them ("PIXSCOPE 0.32"). The number
// comes from the project's version in CMakeLists.txt, the one place it is set.
#pragma once

const char* versiontext();
