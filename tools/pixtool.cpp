// pixtool: the viewer's data side on the command line, for scripts, modders and tests.
#include <malloc.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "support/version.h"
#include "tools/commands.h"

namespace {

// One command: its usage line (at most 80 columns with "usage: pixtool " in front) and the
// lines of its help that follow the usage line.
struct Command {
    // Matched whole and with case by findcommand. The commands also get this word as argv[0],
    // which usageerror and commandoptions use to find the row again.
    const char* name;
    // Called with the command's name as argv[0] and its own words after it. The result becomes the
    // exit status unless standard output fails. A row with a null pointer here is neither found
    // nor listed.
    int (*run)(int argc, char** argv);
    // Begins with the command's name, because the printing code puts only "usage: pixtool " or two
    // spaces in front, and has no newline at its end, because each printf adds one.
    const char* usage;
    // Each line, the last one included, carries its own newline: commandhelp prints the text as it
    // stands and adds nothing after it.
    const char* help;
};

// The one place a command is registered: dispatch, the command list, the help and the usage line
// after an error all read these rows. The row order is the order of the printed list. "help" has
// no row, so runcommand and helpcommand treat that word themselves.
const Command commands[] = {
    {"list", listcommand, "list [--json] [--name NAME] PATH [ITEM ...]",
     "List the entries of the last level named: a folder, or the container PATH and the ITEMs\n"
     "lead to. One entry a line, fields separated by tabs: name, type tag, flags (o openable,\n"
     "p packed, w whole file), kind, offset, size, width, height. In names and tags, a\n"
     "backslash, tab and newline are written as \\\\, \\t and \\n, other bytes below 32 and\n"
     "the byte 127 as \\xNN.\n"
     "  --json       one JSON array instead, an object per entry: index, name, name_hex,\n"
     "               tag, openable, packed, wholefile, kind, offset, size, width, height\n"
     "  --name NAME  the name standard input (PATH -) is known by\n"},
    {"cat", catcommand, "cat [--name NAME] PATH [ITEM ...]",
     "Write the named entry's unpacked bytes to standard output (never to a terminal).\n"
     "  --name NAME  the name standard input (PATH -) is known by\n"},
    {"info", infocommand, "info [--json] [--palette FILE.PAL] [--name NAME] PATH [ITEM ...]",
     "Print what the viewer's header says of an image item: width, height, coding, depth\n"
     "(bits per pixel), ownpalette, palette (Internal or the palette file) and alpha; of any\n"
     "other item its kind (type tag) and size (unpacked bytes).\n"
     "  --json              one JSON object instead of lines of KEY<TAB>VALUE\n"
     "  --palette FILE.PAL  colour the image with this palette file\n"
     "  --name NAME         the name standard input (PATH -) is known by\n"},
    {"pack10fb", pack10fbcommand, "pack10fb IN OUT",
     "Pack the file IN (- for standard input, at most 16,777,215 bytes) as a 10 FB stream\n"
     "into OUT (- for standard output, never a terminal).\n"},
    {"pack30fb", pack30fbcommand, "pack30fb IN OUT",
     "Pack the file IN (- for standard input, at most 16,777,215 bytes) as a 30 FB stream\n"
     "into OUT (- for standard output, never a terminal).\n"},
    {"pack46fb", pack46fbcommand, "pack46fb IN OUT",
     "Pack the file IN (- for standard input, at most 16,777,215 bytes) as a 46 FB stream\n"
     "into OUT (- for standard output, never a terminal).\n"},
    {"png", pngcommand, "png -o OUT [--pcx] [--palette FILE.PAL] PATH [ITEM ...]",
     "Write an image item as PNG (or PCX), coloured as the viewer shows it.\n"
     "  -o, --out OUT       the file to write; - for standard output (never a terminal)\n"
     "  --palette FILE.PAL  colour the image with this palette file\n"
     "  --pcx               write PCX instead of PNG (8-bit images only)\n"
     "  --name NAME         the name standard input (PATH -) is known by\n"},
    {"export", exportcommand, "export -d DIR [OPTION ...] PATH [ITEM ...]",
     "Write every image of the named container into DIR, one line per file written.\n"
     "With --tree, PATH (a folder, walked recursively, or a file) is exported whole: every\n"
     "container met is entered to any depth and mirrored as a folder under DIR, and the\n"
     "closing line on standard error says \"N files written, M failed, in DIR\".\n"
     "  -d, --dir DIR   the folder to write into (made when missing)\n"
     "  --pcx           write PCX instead of PNG\n"
     "  --raw           write every item's unpacked bytes instead (with --tree: every item\n"
     "                  that is no container; containers become folders only)\n"
     "  --tree          export the whole tree below PATH\n"
     "  -j, --jobs N    with --tree: threads (default: every core); the same result for any N\n"
     "  -L              with --tree: walk links to folders met in PATH too\n"
     "  --name NAME     the name standard input (PATH -) is known by\n"},
    {"sheet", sheetcommand, "sheet -o OUT.png [OPTION ...] PATH [ITEM ...]",
     "Write the contact sheet of the last level named as one PNG: a cell per entry, in list\n"
     "order, each with the entry's picture sampled to fit (every k-th pixel, as the viewer's\n"
     "grid shows it) and its name. One file name is printed a line; a sheet taller than\n"
     "32767 pixels is written as pages OUT-1.png, OUT-2.png and so on.\n"
     "  -o, --out OUT.png      the file to write; - for standard output (never a terminal)\n"
     "  --columns N            cells a row (8)\n"
     "  --cell WxH             cell size in pixels, name line included (107x120)\n"
     "  --background C         black, grey, red, green or blue (black)\n"
     "  --name NAME            the name standard input (PATH -) is known by\n"},
    {"thumbnail", thumbnailcommand, "thumbnail [-s SIZE] INPUT OUTPUT",
     "Write the picture a file manager shows for the data file INPUT as the PNG OUTPUT, SIZE\n"
     "by SIZE pixels with alpha: its one image fitted and centred (reduced to every k-th\n"
     "pixel, or enlarged by a whole factor), or its first four images in a 2 by 2 grid, in\n"
     "their own colours over transparency. Without an image, exit status 1 and no file.\n"
     "  -s, --size SIZE   the picture's side, 1 to 2048 pixels (256)\n"},
    {"unpack", unpackcommand, "unpack -d DIR [-j N] PATH [ITEM ...]",
     "Write the named container into the new or empty folder DIR: every item as its unpacked\n"
     "bytes, every image also as NAME.png, every nested container as a subfolder, and in each\n"
     "folder pixscope-manifest.json and .stored/ (the stored bytes of packed levels), so that\n"
     "pack can rebuild the container.\n"
     "  -d, --dir DIR   the folder to write into\n"
     "  -j, --jobs N    threads encoding the PNGs (default: every core, at most 8; none for\n"
     "                  1); the same folder for any N\n"
     "  --name NAME     the name standard input (PATH -) is known by\n"},
    {"pack", packcommand, "pack [--palette] [--lossy] [-L] DIR OUT",
     "Rebuild the container unpacked into DIR as the file OUT. Unchanged files keep their\n"
     "stored bytes; a changed raw file is stored as it is, a changed NAME.png is re-encoded in\n"
     "its record's own code, and every level that holds a change is written and packed anew.\n"
     "OUT may be - for standard output (never a terminal).\n"
     "  --palette   also add the PNG's new colours to the image's palette (indices that\n"
     "              other images use keep their colours)\n"
     "  --lossy     round colours the palette's coding cannot hold exactly\n"
     "  -L          read files of DIR that links take outside it (else an error)\n"
     "Each item and palette written anew is one line on standard error.\n"},
    {"replace", replacecommand, "replace --with FILE -o OUT [OPTION ...] PATH ITEM ...",
     "Write a copy of PATH with the named item replaced by FILE: a PNG for an image item is\n"
     "re-encoded in the item's own code, any other file is stored as it is. Every level\n"
     "around the item is rebuilt and repacked in its own kind. OUT must not be PATH.\n"
     "  --with FILE   the new item; - for standard input\n"
     "  -o, --out OUT the file to write; - for standard output (never a terminal)\n"
     "  --palette     also add the PNG's new colours to the image's palette (indices that\n"
     "                other images use keep their colours)\n"
     "  --lossy       round colours the palette's coding cannot hold exactly\n"
     "  --force       replace a container by a file that is no container of its layout\n"
     "Each item and palette written anew is one line on standard error.\n"},
    {"mount", mountcommand, "mount [-o OPTION[,OPTION...]] [-f] PATH MOUNTPOINT",
     "Mount PATH (a data file, or a folder of them) at MOUNTPOINT through FUSE: the tree\n"
     "unpack writes, without its manifest and stored levels. fusermount3 -u MOUNTPOINT\n"
     "unmounts it.\n"
     "  -o ro          read-only (the default)\n"
     "  -o rw          writing a file changes its item and rewrites the data file\n"
     "  -o cache=SIZE  bytes of unpacked levels and pictures held (K, M, G; default 256M)\n"
     "  -o palette     as pack's --palette, for every write\n"
     "  -o lossy       as pack's --lossy, for every write\n"
     "  -f             stay in the foreground; messages on standard error, SIGINT or\n"
     "                 SIGTERM unmounts\n"},
    {"play", playcommand, "play SCRIPT [VIEWER WORDS ...]",
     "Run the viewer on a headless display with input from SCRIPT, one event a line:\n"
     "  key NAME [shift] [ctrl]    char C    text STRING\n"
     "  (NAME: up down left right home end pgup pgdn insert delete f1..f12, and plus\n"
     "  minus kpplus kpminus, which change the scale with ctrl)\n"
     "  move|click|dblclick|down|up|rdown|rup X Y\n"
     "  wheel X Y N [ctrl] (N notches, up > 0; with ctrl the scale)\n"
     "  resize W H (the screen follows the window)    drop PATH\n"
     "  burst EVENT; EVENT; ...    busy N EVENT\n"
     "  shot FILE.png    title FILE    close\n"
     "# starts a comment line. Every word after SCRIPT goes to the viewer untouched.\n"},
    {"samples", samplescommand, "samples DIR",
     "Write a small tree of sample files in every format the viewer reads, one line per\n"
     "file written.\n"},
};

// Walks the table from the top and returns the first exact match, so abbreviations such as
// "pack10" find nothing. The pointer leads into the constant table and stays valid for the whole
// run.
const Command* findcommand(const char* name) {
    for (const Command& c : commands)
        if (c.run && strcmp(name, c.name) == 0) return &c;
    // An unknown name is no error at this level: each caller decides whether to report it, print
    // less or carry on.
    return nullptr;
}

// Prints the command list and also picks the exit status from the stream. Asked-for help goes to
// standard output and is a success; the same text after a mistake goes to standard error and is a
// usage error.
int overview(FILE* out) {
    fprintf(out, "usage: pixtool COMMAND [OPTION ...] [ARGUMENT ...]\n"
                 "       pixtool help [COMMAND] | --help | --version\n\ncommands:\n");
    for (const Command& c : commands)
        if (c.run) fprintf(out, "  %s\n", c.usage);
    fprintf(out, "\nPATH may be - for standard input. An ITEM is a name as listed, or #N, the\n"
                 "N-th entry of its level. Exit status: 0 success, 1 failure, 2 usage error.\n");
    // The stream alone tells the two cases apart, so a caller passes stdout only when the user
    // asked for the list.
    return out == stdout ? 0 : 2;
}

// Prints to standard output and returns 0, as help that was asked for is a success. Both texts are
// arguments of the format, not the format itself, so a percent sign in a row would print as it is.
int commandhelp(const Command& c) {
    printf("usage: pixtool %s\n%s", c.usage, c.help);
    return 0;
}

// Here argv[0] is "help" and argv[1] the command asked about: "pixtool help png" arrives with argc
// 2 and argv[1] "png". Words after that one are ignored.
int helpcommand(int argc, char** argv) {
    if (argc < 2) return overview(stdout);
    // These words must be tested before the lookup, since "help" has no row and would be reported
    // as an unknown command.
    if (strcmp(argv[1], "help") == 0 || strcmp(argv[1], "--help") == 0 ||
        strcmp(argv[1], "-h") == 0) {
        printf("usage: pixtool help [COMMAND]\n"
               "Print COMMAND's usage and help, or without COMMAND the list of commands.\n");
        return 0;
    }
    const Command* c = findcommand(argv[1]);
    if (!c) {
        fprintf(stderr, "pixtool: unknown command '%s'\n", argv[1]);
        // Returns 2 through the stderr case, with the full list printed below the message.
        return overview(stderr);
    }
    return commandhelp(*c);
}

} // namespace

// Prints one line on standard error and returns 1, so that a command can fail with "return
// toolerror(...)". Text that comes from outside, such as a message holding a file name, must go in
// as an argument of "%s", or a percent sign in it would be read as a conversion.
int toolerror(const char* format, ...) {
    char message[1200];
    va_list args;
    va_start(args, format);
    // Writes at most 1199 characters and the closing zero; a longer message is cut at its end and
    // still printed.
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    fprintf(stderr, "pixtool: %s\n", message);
    return 1;
}

// The counterpart of toolerror for wrong words: it returns 2 and adds the command's usage line.
// For pack10fb with one operand it prints "pixtool: missing IN or OUT" and then "usage: pixtool
// pack10fb IN OUT".
int usageerror(const char* command, const char* format, ...) {
    char message[1200];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    fprintf(stderr, "pixtool: %s\n", message);
    // The name is looked up in the table, so a caller passes its argv[0]; a name without a row
    // just leaves the usage line out.
    if (const Command* c = findcommand(command)) fprintf(stderr, "usage: pixtool %s\n", c->usage);
    return 2;
}

// The common start of a command. 1 means go on, with args filled and *status left untouched; 0
// means stop and return *status, which is then 2 after a usage error or 0 after help. argv[0] must
// be the command's name, as both outcomes look its row up by it.
int16_t commandoptions(int argc, char** argv, const std::vector<Option>& options, Arguments& args,
                       int* status, int lastoption) {
    if (!parseoptions(argc, argv, options, args, lastoption)) {
        *status = usageerror(argv[0], "%s", args.error.c_str());
        return 0;
    }
    // Tested before the caller counts its operands, so "pixtool pack10fb -h" prints the help
    // instead of complaining that IN and OUT are missing. A parsing error has already returned
    // above, so it wins over a request for help.
    if (args.help) {
        const Command* c = findcommand(argv[0]);
        *status = c ? commandhelp(*c) : 0;
        return 0;
    }
    return 1;
}

// Freed memory stays with the process up to this much instead of going back to the system at
// every free: an export allocates and frees the same few hundred kilobytes (the picture,
// zlib's state) for every file, and each give-back and regrowth is a system call.
constexpr int keptfreememory = 64 << 20;
// Blocks below this size come from the heap, and so are kept and used again as well. Setting the
// trim threshold turns off the allocator's own raising of this limit, which would otherwise leave
// every block of 128 KB and more (an unpacked level, zlib's state for each picture) to a mapping
// of its own, made and unmapped at every use, its pages faulted in afresh each time and the
// threads of a tree export waiting on each other's mappings. 32 MB is the most the allocator
// raises it to by itself.
constexpr int heapblocklimit = 32 << 20;

namespace {

// Output that never arrived is a failure, whatever the command thought: everything still
// buffered goes out here, and a stream that failed on the way (a full disk, /dev/full, a
// closed pipe) turns the exit status into 1.
int finishoutput(int status) {
    // Cleared so that the message below cannot show the reason of some earlier, unrelated failure.
    errno = 0;
    // Short output may still sit whole in the buffer, so a full disk can show up only here. The
    // flush must come before ferror is asked, and its own failure counts even when the command
    // already returned an error: a status of 2 then becomes 1.
    const bool flushed = fflush(stdout) == 0;
    // A command that failed on the stream already said so.
    if (flushed && (!ferror(stdout) || status != 0)) return status;
    // errno is still 0 when the flush went well but an earlier write had failed; the reason is
    // lost by then, so the general words are printed.
    fprintf(stderr, "pixtool: standard output: %s\n", errno ? strerror(errno) : "write error");
    return 1;
}

// Chooses what to run from the first word alone: the global options, then "help", then the table.
// Options after a command's name belong to that command.
int runcommand(int argc, char** argv) {
    // Both limits hold for the whole process and affect only later calls of the allocator, so they
    // are set before any command starts to work.
    mallopt(M_TRIM_THRESHOLD, keptfreememory);
    mallopt(M_MMAP_THRESHOLD, heapblocklimit);
    // No command at all is a usage error, hence the list on standard error and status 2.
    if (argc < 2) return overview(stderr);
    const char* first = argv[1];
    if (strcmp(first, "--help") == 0 || strcmp(first, "-h") == 0) return overview(stdout);
    if (strcmp(first, "--version") == 0) {
        printf("%s\n", toolversiontext());
        return 0;
    }
    if (strcmp(first, "help") == 0) return helpcommand(argc - 1, argv + 1);
    // Shifting by one makes the command's name its argv[0]: "pixtool pack10fb a b" has argc 4 here
    // and reaches the command with argc 3 and the operands "a" and "b".
    if (const Command* c = findcommand(first)) return c->run(argc - 1, argv + 1);
    // Reached only after the table was searched. A word with a leading dash, a lone "-" included,
    // is reported as an option and followed by the list; another word, even an empty one, gets the
    // single line below. Both end with status 2.
    if (first[0] == '-') {
        fprintf(stderr, "pixtool: unknown option '%s'\n", first);
        return overview(stderr);
    }
    fprintf(stderr, "pixtool: unknown command '%s' (pixtool --help lists them)\n", first);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // A write past a file size limit is an error to report, not a signal that ends the
    // process before anything could be cleaned up.
    signal(SIGXFSZ, SIG_IGN);
    // The command has returned before finishoutput starts, so the check covers what it printed. A
    // command that ended the process by itself would skip this check.
    return finishoutput(runcommand(argc, argv));
}
