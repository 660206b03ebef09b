#include "app/startup.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/browse.h"
#include "app/layout.h"
#include "app/palettefiles.h"
#include "app/scan.h"
#include "app/view.h"
#include "platform/errorbox.h"
#include "screen/display.h"
#include "screen/draw.h"
#include "screen/font.h"
#include "screen/framebuffer.h"
#include "screen/input.h"
#include "screen/present.h"
#include "screen/uicolours.h"
#include "support/console.h"
#include "support/files.h"
#include "support/memory.h"
#include "support/version.h"

// Both paths are rewritten by browseplace for each start or dropped place; curpath may be
// relative, curabsolute is its folded absolute form.
char curpath[curpathsize];
char curabsolute[curpathsize];
int16_t exportpng = 1;
int16_t screendepth = 0;
int16_t listx = 0;
int16_t listy = 0;
int16_t listwidth = 0;
int16_t listrows = 0;
int16_t listheight = 0;
int16_t viewx = 0;

namespace {

// Bytes runviewer allocates for basedir; shutdown frees them and nulls the pointer.
constexpr int32_t basedirsize = 1000;

// The words of a command line, held as the fixed buffer the limits describe: at most 31
// words and 100 bytes of word text with terminators. Text beyond that is cut off; a word that
// lost its end is never taken for a switch it only begins like.
struct Words {
    // The entries of word point into this buffer, so a copied Words would still refer to the
    // original's text, and the words die with the struct.
    char text[maxcommandbytes];
    const char* word[maxcommandwords];
    bool cut[maxcommandwords];
    int32_t count;
};

// Copies each blank-separated word into text with its terminator and records where it starts. A
// null line counts as an empty one.
void splitwords(const char* line, Words* words) {
    words->count = 0;
    int32_t used = 0;
    const char* p = line ? line : "";
    while (*p == ' ')
        p++;
    // Even a line of blanks yields one (empty) word.
    do {
        // Checked before each word, so neither array is overrun; the words that remain are
        // dropped.
        if (words->count == maxcommandwords || used == maxcommandbytes) return;
        char* start = words->text + used;
        // Stops one byte early to keep room for the terminator, so a single word holds at most 99
        // characters.
        while (*p && *p != ' ' && used < maxcommandbytes - 1)
            words->text[used++] = *p++;
        words->text[used++] = 0;
        // Anything but a blank or the end here means the buffer ran out inside the word. With 95
        // bytes used, "-pcxfiles" is stored as "-pcx" and marked cut.
        words->cut[words->count] = *p && *p != ' ';
        words->word[words->count++] = start;
        // Skips the part of a cut word that did not fit, so its tail is not read as a word of its
        // own.
        while (*p && *p != ' ')
            p++;
        while (*p == ' ')
            p++;
    } while (*p);
}

// Only a is folded to lower case, so b must be given in lower case, as the switch names here are.
bool sameletters(const char* a, const char* b) {
    for (; *a && *b; a++, b++) {
        char ca = (*a >= 'A' && *a <= 'Z') ? (char)(*a - 'A' + 'a') : *a;
        if (ca != *b) return false;
    }
    // True only when both strings ended together; a word that is merely a prefix of the other
    // fails here.
    return *a == *b;
}

// 1 fullscreen, 2 pcx, 3 scale (which takes the next word), 4 fit, 0 no switch.
int32_t switchof(const char* word) {
    if (word[0] != '-' && word[0] != '/') return 0;
    if (sameletters(word + 1, "fullscreen")) return 1;
    if (sameletters(word + 1, "pcx")) return 2;
    if (sameletters(word + 1, "scale")) return 3;
    if (sameletters(word + 1, "fit")) return 4;
    return 0;
}

// The help and version words: after "-", "--" or "/", in any case; "-h" and "/?" are help too.
bool isoptionword(const char* word, const char* name) {
    if (word[0] != '-' && word[0] != '/') return false;
    const char* rest = word + 1;
    // A second dash is skipped only after a first one, so "--help" matches but "/-help" does not.
    if (word[0] == '-' && word[1] == '-') ++rest;
    return sameletters(rest, name);
}

bool ishelpword(const char* word) {
    return isoptionword(word, "help") || strcmp(word, "-h") == 0 || strcmp(word, "-H") == 0 ||
           strcmp(word, "/?") == 0;
}

// A whole number from 1 (digits only; large values are kept as "too large"), else -1.
int32_t scalevalue(const char* word) {
    constexpr int32_t toolarge = 1000;
    int32_t value = 0;
    if (!*word) return -1;
    for (const char* p = word; *p; p++) {
        if (*p < '0' || *p > '9') return -1;
        value = value * 10 + (*p - '0');
        // Clamping after every digit keeps the value from overflowing: the largest intermediate is
        // 1000 * 10 + 9 = 10009, which becomes 1000 again.
        if (value > toolarge) value = toolarge;
    }
    return value >= 1 ? value : -1;
}

// Both kinds of command line as a list of words; a word cut by the buffer's limits is never
// taken for a switch it only begins like.
struct WordList {
    int32_t count;
    const char* const* word;
    const bool* cut; // null: no word was cut
};

void takescale(const WordList& words, int32_t* i, StartOptions* options) {
    // The following word is consumed whatever it is: "-scale -pcx" makes "-pcx" the bad value and
    // does not act on it as a switch. With no word left the value is empty, which scalevalue
    // rejects.
    const char* value = *i + 1 < words.count ? words.word[++*i] : "";
    options->scale = scalevalue(value);
    if (options->scale < 0) snprintf(options->badscale, sizeof options->badscale, "%s", value);
}

// displayopen is 0 when opendisplay failed, so that closedisplay runs only for a display that was
// opened.
void shutdown(int16_t displayopen) {
    if (displayopen) closedisplay();
    freemem(basedir);
    basedir = nullptr;
    closeconsole(0);
}

void readwords(const WordList& words, StartOptions* options) {
    options->fullscreen = 0;
    options->exportpng = 1;
    options->fit = 0;
    options->scale = 0;
    options->startpath[0] = 0;
    options->badscale[0] = 0;
    options->pathtoolong = 0;
    options->givenpath = nullptr;
    options->help = 0;
    options->version = 0;
    bool havepath = false;
    for (int32_t i = 0; i < words.count; i++) {
        int32_t which = words.cut && words.cut[i] ? 0 : switchof(words.word[i]);
        if (ishelpword(words.word[i])) {
            options->help = 1;
        } else if (isoptionword(words.word[i], "version")) {
            options->version = 1;
        } else if (which == 1) {
            options->fullscreen = 1;
        } else if (which == 2) {
            options->exportpng = 0;
        } else if (which == 3) {
            takescale(words, &i, options);
        } else if (which == 4) {
            options->fit = 1;
        } else if (!havepath) {
            havepath = true;
            options->pathtoolong = strlen(words.word[i]) >= sizeof options->startpath;
            options->givenpath = words.word[i];
            strncpy(options->startpath, words.word[i], sizeof options->startpath - 1);
            options->startpath[sizeof options->startpath - 1] = 0;
        }
    }
}

} // namespace

void parsecommandline(const char* commandline, StartOptions* options) {
    Words words;
    splitwords(commandline, &words);
    readwords({words.count, words.word, words.cut}, options);
    // The command line's own limits cut the path already, as they always have.
    options->pathtoolong = 0;
    // givenpath would point into the local words buffer, which is gone after the return.
    options->givenpath = nullptr;
}

// Null words become empty ones. The vector holds only pointers, so givenpath still points at the
// caller's own string after the vector is destroyed.
void parsewords(int count, const char* const* words, StartOptions* options) {
    std::vector<const char*> list;
    for (int i = 0; i < count; i++)
        list.push_back(words[i] ? words[i] : "");
    readwords({(int32_t)list.size(), list.data(), nullptr}, options);
}

// Negative means an unusable value and 0 means no switch; both end in the fitting scale, but only
// the first is reported.
int16_t choosescale(const StartOptions& options) {
    const int16_t fits = fittingscale();
    if (options.scale < 0) {
        fprintf(stderr, "pixscope: -scale takes a whole number from 1 to 8, not '%s'\n",
                options.badscale);
        return fits;
    }
    if (options.scale == 0) return fits;
    if (options.scale > fits) {
        fprintf(stderr, "pixscope: scale %d does not fit the desktop; using %d\n",
                (int)options.scale, (int)fits);
        return fits;
    }
    return (int16_t)options.scale;
}

// Needs framebuffer.screenheight, so runviewer calls it after opendisplay. The row count is
// rounded down to whole lines, which leaves at least 14 pixels below the list: 36 + (screenheight
// - 50) at most. With a width of 180, viewx becomes 212.
void setlayout() {
    listrows = (int16_t)((framebuffer.screenheight - 50) / lineheight);
    listx = 16;
    listy = 36;
    listwidth = 180;
    listheight = (int16_t)(listrows * lineheight);
    viewx = (int16_t)(listwidth + 32);
}

void drawlayout() {
    raisedbox(0, 0, (int16_t)(viewx - 1), (int16_t)(framebuffer.screenheight - 1), uibrown);
    sunkenbox((int16_t)(listx - 2), (int16_t)(listy - 2), (int16_t)(listx + listwidth + 2),
              (int16_t)(listy + listheight + 2), uiblack);
    updatescreen();
}

namespace {

// The start path as a place to browse, or the start-up error that it cannot be.
int startuperror(const char* message);

int runviewer(const StartOptions& options) {
    StartPlace place;
    const char* why = nullptr;
    if (!findstartplace(options.startpath, &place, &why)) {
        char message[400];
        snprintf(message, sizeof message, "%s: %s", options.startpath[0] ? options.startpath : ".",
                 why);
        return startuperror(message);
    }
    registerwindowclass();
    exportpng = options.exportpng;
    fitmode = options.fit;
    basedir = (char*)getmem(basedirsize);
    basedir[0] = 0;
    // Started from a desktop menu the working folder is the home folder: the start folder's
    // palette files count too.
    loadpalettes();
    addstartpalettes(place);
    screendepth = 24;
    int16_t flags = displaycompact | (options.fullscreen ? displayfullscreen : 0);
    display.scale = choosescale(options);
    if (!opendisplay(1, flags)) {
        freelist(takestartlist(&place));
        shutdown(0);
        return 0;
    }
    setlayout();
    drawlayout();
    browseplace(place);
    while (takedroppedplace(&place)) {
        addstartpalettes(place);
        browseplace(place);
    }
    shutdown(1);
    return 0;
}

// Shown where the person who started the program can see it: a desktop launch has no terminal
// to read standard error on.
int startuperror(const char* message) {
    consoleprint("pixscope: %s\n", message);
    if (!isatty(STDERR_FILENO)) showerrorbox(message);
    closeconsole(0);
    return 1;
}

} // namespace

int pixscopemain(const char* commandline) {
    StartOptions options;
    parsecommandline(commandline, &options);
    if (options.help || options.version) {
        // Help wins when both words are given; version is printed only without it.
        if (options.help) printusage();
        if (!options.help) printf("%s\n", versiontext());
        return 0;
    }
    return runviewer(options);
}

int pixscopewords(int count, const char* const* words) {
    StartOptions options;
    parsewords(count, words, &options);
    if (options.help) {
        printusage();
        return 0;
    }
    if (options.version) {
        printf("%s\n", versiontext());
        return 0;
    }
    // Tested after help and version, so those still answer beside an overlong path. The message is
    // a std::string because givenpath has no length limit.
    if (options.pathtoolong) {
        const std::string message = std::string(options.givenpath) + ": path too long";
        return startuperror(message.c_str());
    }
    return runviewer(options);
}

int16_t browseplace(StartPlace& place) {
    snprintf(curpath, curpathsize, "%s", place.folder);
    snprintf(curabsolute, curpathsize, "%s", place.absolute);
    if (place.file[0]) return browseselecting(curpath, place.file);
    return browsescanned(curpath, takestartlist(&place));
}

void printusage() {
    printf("usage: pixscope [FOLDER | FILE] [-fullscreen] [-fit] [-pcx] [-scale N]\n"
           "FOLDER       browse this folder (default: the working folder)\n"
           "FILE         a data file: list its folder and open the file\n"
           "-fullscreen  start full screen\n"
           "-fit         start in fit mode: every image zoomed to fit the view (z)\n"
           "-pcx         export images as PCX instead of PNG\n"
           "-scale N     show the window N times as large (a whole number)\n"
           "-help        this text (also --help, -h, /help, /?)\n"
           "-version     the version (also --version, /version)\n");
}
