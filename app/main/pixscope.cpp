// The viewer on an SDL window, with its argument words as the system passes them.
#include <cstdio>
#include <cstring>

#include "app/startup.h"
#include "platform/sdl.h"
#include "support/version.h"

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        printf("%s\n", versiontext());
        return 0;
    }
    platformselectsdl();
    return pixscopewords(argc - 1, argv + 1);
}
