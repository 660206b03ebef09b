// The viewer on an SDL window, with its argument words as the system passes them.
#include "app/startup.h"
#include "platform/sdl.h"

int main(int argc, char** argv) {
    platformselectsdl();
    return pixscopewords(argc - 1, argv + 1);
}
