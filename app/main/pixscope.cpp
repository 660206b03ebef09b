// The viewer: its words after the program name, joined by blanks, on an SDL window.
#include <string>

#include "app/startup.h"
#include "platform/sdl.h"

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; i++) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    platformselectsdl();
    return pixscopemain(line.c_str());
}
