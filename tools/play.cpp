// pixtool play: the viewer itself on the headless display, with its input read from a script,
// one event a line. Each event reaches the program only when it waits for input, in the steps
// a person's hands would make (a key goes down, then up), and a shot is taken when the
// program next waits, so a script reads like what someone did and saw.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/pngwriter.h"
#include "app/startup.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "screen/scancodes.h"
#include "support/files.h"
#include "tools/commands.h"

namespace {

constexpr long maxscriptbytes = 16L << 20;

// How a step's message reaches the viewer.
enum Delivery : int16_t {
    asposted, // as it stands
    atclient, // lparam is a position of the client area, which the window layer maps
    asresize, // the user makes the client area wparam x lparam
    asdrop,   // the item's text is dropped on the window
};

struct Posted {
    uint16_t kind;
    MessageParam wparam;
    MessageParam lparam;
    Delivery how = asposted;
};

// One script line's effect: a list of steps (each delivered at one wait), or a file written
// when the viewer next waits.
struct Item {
    int32_t line;
    std::vector<Posted> messages; // one step
    std::string shot;             // non-empty: write the display to this file
    int32_t busypolls = 0;        // > 0: delivered while the program works, after this many polls
    std::string title = {};       // non-empty: write the window title to this file
    std::string text = {};        // what a drop drops
};

struct Player {
    const char* script;
    std::vector<Item> items;
    size_t next;
    int32_t polls; // polls without waiting since the last step was delivered
};

struct NamedKey {
    const char* name;
    uint8_t scan;
};

constexpr NamedKey keynames[] = {
    {"up", scanup},
    {"down", scandown},
    {"left", scanleft},
    {"right", scanright},
    {"home", scanhome},
    {"end", scanend},
    {"pgup", scanpageup},
    {"pgdn", scanpagedown},
    {"insert", scaninsert},
    {"delete", scandelete},
    {"f1", scanf1},
    {"f2", scanf2},
    {"f3", scanf3},
    {"f4", scanf4},
    {"f5", scanf5},
    {"f6", scanf6},
    {"f7", scanf7},
    {"f8", scanf8},
    {"f9", scanf9},
    {"f10", scanf10},
    {"f11", scanf11},
    {"f12", scanf12},
    // The scale keys with ctrl: the key of = and +, the one of - and _, and the keypad's.
    {"plus", scanequals},
    {"minus", scanminus},
    {"kpplus", scankeypadplus},
    {"kpminus", scankeypadminus},
};

struct NamedChar {
    const char* name;
    uint8_t scan;
    uint8_t character;
};

constexpr NamedChar charnames[] = {
    {"enter", scanenter, charenter},
    {"esc", scanesc, charesc},
    {"backspace", scanbackspace, charbackspace},
    {"tab", scantab, chartab},
    {"space", scanspace, ' '},
};

// A US keyboard: the rows of printable characters, plain and with Shift, and the scan code
// of each row's first key.
struct KeyRow {
    uint8_t first;
    const char* plain;
    const char* shifted;
};

constexpr KeyRow keyrows[] = {
    {scandigit1, "1234567890-=", "!@#$%^&*()_+"},
    {scanletterq, "qwertyuiop[]", "QWERTYUIOP{}"},
    {scanlettera, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {scanbackslash, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

// The key that types c and whether it needs Shift; false for a character no key types.
bool keyfor(char c, uint8_t* scan, bool* shift) {
    if (c == ' ') {
        *scan = scanspace;
        *shift = false;
        return true;
    }
    for (const KeyRow& row : keyrows) {
        if (const char* p = strchr(row.plain, c); p && c) {
            *scan = (uint8_t)(row.first + (p - row.plain));
            *shift = false;
            return true;
        }
        if (const char* p = strchr(row.shifted, c); p && c) {
            *scan = (uint8_t)(row.first + (p - row.shifted));
            *shift = true;
            return true;
        }
    }
    return false;
}

Posted keydown(uint8_t scan, uint8_t character) {
    return {msgkeydown, character, keyparam(scan)};
}
Posted keyup(uint8_t scan) {
    return {msgkeyup, 0, keyparam(scan)};
}

void addstep(std::vector<Item>* items, int32_t line, std::vector<Posted> messages) {
    items->push_back({line, std::move(messages), ""});
}

// A key press in two steps: modifiers and the key go down, then all come up in reverse.
void addpress(std::vector<Item>* items, int32_t line, uint8_t scan, uint8_t character, bool shift,
              bool ctrl) {
    std::vector<Posted> down, up;
    if (shift) down.push_back(keydown(scanleftshift, 0));
    if (ctrl) down.push_back(keydown(scanctrl, 0));
    down.push_back(keydown(scan, character));
    up.push_back(keyup(scan));
    if (ctrl) up.push_back(keyup(scanctrl));
    if (shift) up.push_back(keyup(scanleftshift));
    addstep(items, line, down);
    addstep(items, line, up);
}

bool addcharacter(std::vector<Item>* items, int32_t line, char c) {
    uint8_t scan;
    bool shift;
    if (!keyfor(c, &scan, &shift)) return false;
    addpress(items, line, scan, (uint8_t)c, shift, false);
    return true;
}

std::vector<std::string> wordsof(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            i++;
        size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            i++;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// The text after the command word and the one blank that follows it.
std::string restof(const std::string& text, const std::string& command) {
    size_t at = text.find(command);
    size_t start = at + command.size() + 1;
    return start <= text.size() ? text.substr(start) : std::string();
}

bool coordinate(const std::string& word, int16_t* value) {
    char* end = nullptr;
    long v = strtol(word.c_str(), &end, 10);
    if (word.empty() || *end || v < -32768 || v > 32767) return false;
    *value = (int16_t)v;
    return true;
}

struct Parse {
    const char* script;
    int32_t line;
    std::vector<Item>* items;
};

bool fail(const Parse& p, const char* what, const std::string& word) {
    toolerror("%s:%d: %s '%s'", p.script, (int)p.line, what, word.c_str());
    return false;
}

bool parsekey(const Parse& p, const std::vector<std::string>& words) {
    if (words.size() < 2) return fail(p, "key needs a name such as", "up");
    const NamedKey* key = nullptr;
    for (const NamedKey& k : keynames)
        if (words[1] == k.name) key = &k;
    if (!key) return fail(p, "unknown key name", words[1]);
    bool shift = false, ctrl = false;
    for (size_t i = 2; i < words.size(); i++) {
        if (words[i] == "shift" && !shift)
            shift = true;
        else if (words[i] == "ctrl" && !ctrl)
            ctrl = true;
        else
            return fail(p, "unknown word", words[i]);
    }
    addpress(p.items, p.line, key->scan, 0, shift, ctrl);
    return true;
}

bool parsechar(const Parse& p, const std::vector<std::string>& words) {
    if (words.size() != 2)
        return fail(p, "char takes one character or name, not", words.size() > 2 ? words[2] : "");
    for (const NamedChar& n : charnames)
        if (words[1] == n.name) {
            addpress(p.items, p.line, n.scan, n.character, false, false);
            return true;
        }
    if (words[1].size() != 1 || !addcharacter(p.items, p.line, words[1][0]))
        return fail(p, "unknown character", words[1]);
    return true;
}

bool parsetext(const Parse& p, const std::string& text) {
    std::string typed = restof(text, "text");
    for (char c : typed)
        if (!addcharacter(p.items, p.line, c))
            return fail(p, "text cannot type", std::string(1, c));
    return true;
}

bool parseline(const Parse& p, const std::string& text);

Posted atpoint(uint16_t kind, int16_t x, int16_t y, MessageParam wparam = 0) {
    return {kind, wparam, pointparam(x, y), atclient};
}

// Pointer events at a position of the client area as shown (its pixels, at its scale).
bool parsepointer(const Parse& p, const std::vector<std::string>& words) {
    int16_t x, y;
    const bool wheel = words[0] == "wheel";
    // "wheel X Y N ctrl" turns the wheel with Ctrl held.
    const bool ctrl = wheel && words.size() == 5 && words[4] == "ctrl";
    if (words.size() != (wheel ? (ctrl ? 5u : 4u) : 3u) || !coordinate(words[1], &x) ||
        !coordinate(words[2], &y))
        return fail(p, wheel ? "needs X Y N [ctrl]:" : "needs two coordinates X Y:", words[0]);
    Posted move = atpoint(msgpointermove, x, y);
    const std::string& w = words[0];
    if (w == "move") addstep(p.items, p.line, {move});
    if (w == "down") addstep(p.items, p.line, {move, atpoint(msgleftdown, x, y)});
    if (w == "up") addstep(p.items, p.line, {move, atpoint(msgleftup, x, y)});
    if (w == "rdown") addstep(p.items, p.line, {move, atpoint(msgrightdown, x, y)});
    if (w == "rup") addstep(p.items, p.line, {move, atpoint(msgrightup, x, y)});
    if (w == "click" || w == "dblclick") {
        addstep(p.items, p.line, {move, atpoint(msgleftdown, x, y)});
        addstep(p.items, p.line, {atpoint(msgleftup, x, y)});
    }
    if (w == "dblclick") {
        addstep(p.items, p.line, {atpoint(msgleftdouble, x, y)});
        addstep(p.items, p.line, {atpoint(msgleftup, x, y)});
    }
    if (wheel) {
        int16_t notches;
        if (!coordinate(words[3], &notches))
            return fail(p, "wheel notches from -32768 to 32767:", words[3]);
        const Posted turn = atpoint(msgwheel, x, y, (MessageParam)(uint16_t)notches);
        if (ctrl)
            addstep(p.items, p.line, {move, keydown(scanctrl, 0), turn, keyup(scanctrl)});
        else
            addstep(p.items, p.line, {move, turn});
    }
    return true;
}

bool parseresize(const Parse& p, const std::vector<std::string>& words) {
    char* end = nullptr;
    long w = words.size() == 3 ? strtol(words[1].c_str(), &end, 10) : 0;
    bool wordok = end && !*end;
    long h = wordok ? strtol(words[2].c_str(), &end, 10) : 0;
    if (!wordok || !end || *end || w < 1 || h < 1 || w > largestclient || h > largestclient)
        return fail(p, "resize needs a width and a height from 1 to 8192", "");
    addstep(p.items, p.line, {{0, (MessageParam)w, (MessageParam)h, asresize}});
    return true;
}

bool parsedrop(const Parse& p, const std::string& text) {
    std::string path = restof(text, "drop");
    if (path.empty()) return fail(p, "drop needs a path", "");
    addstep(p.items, p.line, {{msgdrop, 0, 0, asdrop}});
    p.items->back().text = path;
    return true;
}

// "burst EVENT; EVENT; ...": every step of every event at one wait, as a fast hand or a paste
// gives them.
bool parseburst(const Parse& p, const std::string& text) {
    std::string rest = restof(text, "burst");
    std::vector<Item> parts;
    Parse inner = {p.script, p.line, &parts};
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find(';', start);
        if (end == std::string::npos) end = rest.size();
        std::string part = rest.substr(start, end - start);
        std::vector<std::string> words = wordsof(part);
        if (!words.empty()) {
            const std::string& w = words[0];
            if (w == "shot" || w == "title" || w == "busy" || w == "burst" || w == "drop")
                return fail(p, "burst cannot take", w);
            if (!parseline(inner, part)) return false;
        }
        start = end + 1;
    }
    if (parts.empty()) return fail(p, "burst needs events", "");
    Item all = {p.line, {}, ""};
    for (const Item& item : parts)
        all.messages.insert(all.messages.end(), item.messages.begin(), item.messages.end());
    p.items->push_back(all);
    return true;
}

// "busy N EVENT": the event comes while the program is working rather than waiting, at its
// Nth look for input without waiting (a batch checking for Esc between items). Every step of
// the event is delivered that way, the first after N such looks, the rest at the next one.
bool parsebusy(const Parse& p, const std::vector<std::string>& words, const std::string& text) {
    char* end = nullptr;
    long polls = words.size() > 1 ? strtol(words[1].c_str(), &end, 10) : 0;
    if (words.size() < 3 || !end || *end || polls < 1 || polls > 1000000)
        return fail(p, "busy needs a count of polls from 1 to 1000000 and an event", "");
    if (words[2] == "shot" || words[2] == "busy" || words[2] == "title")
        return fail(p, "busy cannot take", words[2]);
    size_t first = p.items->size();
    size_t at = text.find(words[2], text.find(words[1]) + words[1].size());
    if (!parseline(p, text.substr(at))) return false;
    for (size_t i = first; i < p.items->size(); ++i)
        (*p.items)[i].busypolls = i == first ? (int32_t)polls : 1;
    return true;
}

bool parseline(const Parse& p, const std::string& text) {
    std::vector<std::string> words = wordsof(text);
    if (words.empty() || words[0][0] == '#') return true;
    const std::string& command = words[0];
    if (command == "busy") return parsebusy(p, words, text);
    if (command == "key") return parsekey(p, words);
    if (command == "char") return parsechar(p, words);
    if (command == "text") return parsetext(p, text);
    if (command == "move" || command == "click" || command == "down" || command == "up" ||
        command == "dblclick" || command == "rdown" || command == "rup" || command == "wheel")
        return parsepointer(p, words);
    if (command == "resize") return parseresize(p, words);
    if (command == "drop") return parsedrop(p, text);
    if (command == "burst") return parseburst(p, text);
    if (command == "title") {
        std::string path = restof(text, "title");
        if (wordsof(path).empty()) return fail(p, "title needs a file name", "");
        p.items->push_back({p.line, {}, ""});
        p.items->back().title = path;
        return true;
    }
    if (command == "shot") {
        std::string path = restof(text, "shot");
        if (wordsof(path).empty()) return fail(p, "shot needs a file name", "");
        p.items->push_back({p.line, {}, path});
        return true;
    }
    if (command == "close") {
        if (words.size() > 1) return fail(p, "unknown word", words[1]);
        addstep(p.items, p.line, {{msgdestroy, 0, 0}});
        return true;
    }
    return fail(p, "unknown word", command);
}

// A script is a regular file: a pipe or device named here could wait for ever.
bool readscript(const char* name, std::string* text) {
    errno = 0;
    FileHandle* file = fileopen(name, 0);
    if (!file)
        return toolerror("cannot read script '%s': %s", name,
                         errno ? strerror(errno) : "not a regular file"),
               false;
    const uint32_t size = filesize(file);
    if ((long)size > maxscriptbytes) {
        fileclose(file);
        return toolerror("script '%s' is larger than 16 MiB", name), false;
    }
    text->resize(size);
    const uint32_t got = size ? fileread(file, text->data(), size) : 0;
    fileclose(file);
    text->resize(got);
    return true;
}

bool loadscript(const char* name, std::vector<Item>* items) {
    std::string text;
    if (!readscript(name, &text)) return false;
    Parse p = {name, 0, items};
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        p.line++;
        if (!parseline(p, line)) return false;
        start = end + 1;
    }
    return true;
}

void deliver(const Item& item) {
    for (const Posted& m : item.messages) {
        switch (m.how) {
        case asposted:
            headlesspost(m.kind, m.wparam, m.lparam);
            break;
        case atclient:
            headlessclient(m.kind, m.wparam, (int16_t)(uint16_t)(m.lparam & 0xFFFF),
                           (int16_t)(uint16_t)((m.lparam >> 16) & 0xFFFF));
            break;
        case asresize:
            headlessresize((int32_t)m.wparam, (int32_t)m.lparam);
            break;
        case asdrop:
            headlessdrop(item.text.c_str());
            break;
        }
    }
}

[[noreturn]] void cannotwrite(const Player& player, const Item& item, const char* what,
                              const std::string& name) {
    toolerror("%s:%d: cannot write %s '%s'", player.script, (int)item.line, what, name.c_str());
    exit(1);
}

// The headless window's picture as an RGB PNG, through the export's writer and so through the
// one safe way files are written.
int16_t saveshot(const char* path) {
    int32_t width = 0, height = 0;
    const uint8_t* rgb = headlessshown(&width, &height);
    if (!rgb || width > INT16_MAX || height > INT16_MAX) return 0;
    return writepng(path, rgb, (int16_t)width, (int16_t)height, 3, nullptr, nullptr);
}

// What a shot or a title line writes, when the viewer waits.
void writefiles(const Player& player, const Item& item) {
    if (!item.shot.empty() && !saveshot(item.shot.c_str()))
        cannotwrite(player, item, "shot", item.shot);
    if (!item.title.empty()) {
        std::string text = std::string(headlesswindowtitle()) + "\n";
        if (!writewholefile(item.title.c_str(), text.data(), text.size()))
            cannotwrite(player, item, "title", item.title);
    }
}

bool writesonly(const Item& item) {
    return !item.shot.empty() || !item.title.empty();
}

// Called whenever the viewer waits with nothing queued: files first, then the next step.
// With the script done, posting nothing lets the display close the window.
void feed(void* context) {
    auto* player = (Player*)context;
    while (player->next < player->items.size()) {
        const Item& item = player->items[player->next++];
        if (!writesonly(item)) {
            deliver(item);
            player->polls = 0;
            return;
        }
        writefiles(*player, item);
    }
}

// Called whenever the viewer looks for input without waiting: only "busy" steps come then.
// A program that waits before their count is reached gets them at that wait instead.
// A key's release is not held back by a program at work: releases that stand before a busy
// step come at the next look.
bool releaseonly(const Item& item) {
    if (writesonly(item) || item.messages.empty()) return false;
    for (const Posted& m : item.messages)
        if (m.kind != msgkeyup) return false;
    return true;
}

bool releasebeforebusy(const Player& player) {
    size_t i = player.next;
    while (i < player.items.size() && player.items[i].busypolls == 0 &&
           releaseonly(player.items[i]))
        i++;
    return i > player.next && i < player.items.size() && player.items[i].busypolls > 0;
}

void busyfeed(void* context) {
    auto* player = (Player*)context;
    if (player->next >= player->items.size()) return;
    const Item& item = player->items[player->next];
    if (item.busypolls == 0) {
        if (!releasebeforebusy(*player)) return;
        player->next++;
        deliver(item);
        return;
    }
    if (++player->polls < item.busypolls) return;
    player->next++;
    player->polls = 0;
    deliver(item);
}

} // namespace

bool sameword(const char* word, const char* name) {
    if (word[0] != '-' && word[0] != '/') return false;
    for (word++; *word && *name; word++, name++)
        if ((*word | 0x20) != *name) return false;
    return !*word && !*name;
}

// "WxH" with both from 1 to 16384.
bool desktopsize(const char* word, HeadlessSetup* setup) {
    char* end = nullptr;
    long w = strtol(word, &end, 10);
    if (end == word || (*end != 'x' && *end != 'X')) return false;
    const char* rest = end + 1;
    long h = strtol(rest, &end, 10);
    if (end == rest || *end || w < 1 || h < 1 || w > 16384 || h > 16384) return false;
    setup->desktopwidth = (int32_t)w;
    setup->desktopheight = (int32_t)h;
    return true;
}

int playcommand(int argc, char** argv) {
    // Options come before SCRIPT only: every word after it belongs to the viewer.
    Arguments args;
    int status = 0;
    if (!commandoptions(argc, argv, {}, args, &status, 1)) return status;
    if (args.operands.empty()) return usageerror(argv[0], "missing SCRIPT");
    const char* script = args.operands[0];
    static Player player;
    player = Player{script, {}, 0, 0};
    if (!loadscript(script, &player.items)) return 1;
    // The headless desktop's size is the session's; every other word is the viewer's.
    HeadlessSetup setup = {1024, 768, 0, 1, {0xFF0000, 0xFF00, 0xFF}};
    std::vector<const char*> words;
    for (size_t i = 1; i < args.operands.size(); i++) {
        if (sameword(args.operands[i], "desktop")) {
            const char* size = i + 1 < args.operands.size() ? args.operands[++i] : "";
            if (!desktopsize(size, &setup))
                return usageerror(argv[0], "-desktop needs WxH, each from 1 to 16384");
            continue;
        }
        words.push_back(args.operands[i]);
    }
    platformselect(platformheadless);
    headlessreset(&setup);
    headlessfeed(feed, &player);
    headlessbusyfeed(busyfeed, &player);
    status = pixscopewords((int)words.size(), words.data());
    // The rest of a line whose event was delivered (a key's release) may go unused.
    size_t left = player.next;
    while (left < player.items.size() && left > 0 &&
           player.items[left].line == player.items[left - 1].line)
        left++;
    if (left < player.items.size())
        fprintf(stderr, "pixtool: %s: the viewer ended before line %d\n", script,
                (int)player.items[left].line);
    return status;
}
