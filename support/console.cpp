#include "support/console.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/errorbox.h"

namespace {

// The console of this platform is the process's standard error. "created" only records that
// something was written, so that closeconsole knows whether to wait for a key.
struct ConsoleState {
    int16_t created = 0;
};
ConsoleState console;

constexpr size_t messagesize = 1000;

void writeall(int fd, const char* text, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n <= 0) return;
        text += n;
        length -= (size_t)n;
    }
}

// Waits for one key on the controlling terminal, but only when the console is a terminal a
// person is looking at; under CI or a desktop launcher nobody could press it.
void waitforkey() {
    if (!isatty(STDERR_FILENO)) return;
    int tty = open("/dev/tty", O_RDONLY | O_NOCTTY);
    if (tty < 0) return;
    termios saved;
    bool raw = tcgetattr(tty, &saved) == 0;
    if (raw) {
        termios keymode = saved;
        keymode.c_lflag &= ~(ICANON | ECHO);
        keymode.c_cc[VMIN] = 1;
        keymode.c_cc[VTIME] = 0;
        tcsetattr(tty, TCSANOW, &keymode);
    }
    char key;
    while (read(tty, &key, 1) == 0) {
    }
    if (raw) tcsetattr(tty, TCSANOW, &saved);
    close(tty);
}

void writebanner(const char* message, void (*out)(const char*)) {
    out("***********\n");
    out("Fatal Error\n");
    out("***********\n");
    char line[messagesize];
    snprintf(line, sizeof line, "-- %s\n", message);
    out(line);
}

void toconsole(const char* text) {
    consoleprint("%s", text);
}
void tostdout(const char* text) {
    fputs(text, stdout);
}

} // namespace

void openconsole() {
    console.created = 1;
}

void consoleprint(const char* format, ...) {
    if (!format) {
        fflush(stdout);
        return;
    }
    char text[messagesize];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    openconsole();
    writeall(STDERR_FILENO, text, strlen(text));
}

void closeconsole(int16_t wait) {
    if (!console.created) return;
    if (wait) waitforkey();
    console.created = 0;
}

#define FORMAT_MESSAGE(buffer, format)                                                             \
    char buffer[messagesize];                                                                      \
    do {                                                                                           \
        va_list args;                                                                              \
        va_start(args, format);                                                                    \
        vsnprintf(buffer, sizeof buffer, format, args);                                            \
        va_end(args);                                                                              \
    } while (0)

void fatalerror(const char* format, ...) {
    FORMAT_MESSAGE(message, format);
    writebanner(message, toconsole);
    consoleprint(nullptr);
    usleep(100 * 1000);
    showerrorbox("Exiting due to error");
    closeconsole(1);
    exit(1);
}

void fatalnomem(const char* format, ...) {
    FORMAT_MESSAGE(message, format);
    writebanner(message, toconsole);
    showerrorbox("Exiting due to error");
    closeconsole(1);
    exit(1);
}

// Data-file failures. They end the process with exit code 1: a run that stopped on a file it
// could not read has failed, whatever the banner goes to.
void fatalstdout(const char* format, ...) {
    FORMAT_MESSAGE(message, format);
    writebanner(message, tostdout);
    exit(1);
}
