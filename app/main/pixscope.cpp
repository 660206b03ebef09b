// The viewer on an SDL window, with its argument words as the system passes them.
#include <csignal>

#include "app/startup.h"
#include "platform/sdl.h"

int main(int argc, char** argv) {
    // An export past a file size limit fails like one onto a full disk instead of ending the
    // viewer.
    signal(SIGXFSZ, SIG_IGN);
    platformselectsdl();
    return pixscopewords(argc - 1, argv + 1);
}
