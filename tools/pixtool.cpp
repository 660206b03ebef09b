// pixtool: the viewer's data side on the command line, for scripts, modders and tests.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "tools/commands.h"

namespace {

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* usage;
};

const Command commands[] = {
    {"list", listcommand, "list PATH [ITEM ...]      list the last level, one entry a line"},
    {"cat", catcommand, "cat PATH [ITEM ...]       write the named entry's unpacked bytes"},
    {"pack10fb", pack10fbcommand, "pack10fb IN OUT           pack a file as a 10 FB stream"},
    {"pack30fb", pack30fbcommand, "pack30fb IN OUT           pack a file as a 30 FB stream"},
    {"pack46fb", pack46fbcommand, "pack46fb IN OUT           pack a file as a 46 FB stream"},
    {"png", pngcommand,
     "png PATH [ITEM ...] -o OUT [--palette FILE.PAL] [--pcx]   write an image item as PNG or "
     "PCX, coloured as the viewer shows it"},
    {"export", exportcommand,
     "export PATH [ITEM ...] -d DIR [--pcx] [--raw]   write every image of the named container "
     "into DIR (--raw: every item's unpacked bytes), one line per file written"},
    {"play", playcommand,
     "play SCRIPT [VIEWER WORDS ...]   run the viewer on a headless display with input from "
     "SCRIPT: key NAME [shift] [ctrl], char C, text STRING, move|click|down|up X Y, shot "
     "FILE.png, close; # starts a comment line"},
    {"samples", samplescommand,
     "samples DIR                write a small tree of sample files in every format the viewer "
     "reads, one line per file written"},
};

int usage(FILE* out) {
    fprintf(out, "usage: pixtool COMMAND ...\n");
    for (const Command& c : commands)
        fprintf(out, "  pixtool %s\n", c.usage);
    fprintf(out, "list prints: name, type tag, flags (o openable, p packed, w whole file),\n"
                 "kind, offset, size, width, height, separated by tabs.\n");
    return out == stdout ? 0 : 1;
}

} // namespace

int toolerror(const char* format, ...) {
    char message[1200];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    fprintf(stderr, "pixtool: %s\n", message);
    return 1;
}

int main(int argc, char** argv) {
    if (argc < 2) return usage(stderr);
    if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) return usage(stdout);
    for (const Command& c : commands)
        if (strcmp(argv[1], c.name) == 0) return c.run(argc - 1, argv + 1);
    toolerror("unknown command '%s' (pixtool --help lists them)", argv[1]);
    return 1;
}
