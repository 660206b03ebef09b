// The viewer: its words after the program name, joined by blanks, on an SDL window.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "platform/sdl.h"
#include "support/version.h"

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        printf("%s\n", versiontext());
        return 0;
    }
    std::string line;
    for (int i = 1; i < argc; i++) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    platformselectsdl();
    return pixscopemain(line.c_str());
}
