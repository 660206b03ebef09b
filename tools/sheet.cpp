// pixtool sheet: the contact sheet of a level, its cells drawn as the viewer's grid draws
// them, written as PNG one row of cells at a time, in numbered pages when it is too tall for
// one file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/pngwriter.h"
#include "app/thumbs.h"
#include "app/view.h"
#include "formats/image.h"
#include "formats/palette.h"
#include "screen/framebuffer.h"
#include "support/files.h"
#include "support/memory.h"
#include "tools/commands.h"
#include "tools/walk.h"

namespace {

// PNG allows wider and taller pictures, but many readers do not: both sides stay within
// 16 bits, signed, and a taller sheet is cut into pages.
constexpr long maxside = 32767;
// A cell bigger than this would make one row of cells hundreds of megabytes.
constexpr long maxcellside = 2048;

// The background names, in the order of the background table's rows.
const char* const backgroundnames[] = {"black", "grey", "red", "green", "blue"};

struct SheetOptions {
    std::vector<char*> words; // PATH and the ITEMs
    const char* output = nullptr;
    const char* columnsword = "8";
    const char* cellword = nullptr;
    const char* backgroundword = "black";
    const char* name = nullptr; // the name a piped-in PATH is given
    long columns = 0;
    CellSize cell = viewercell;
    int16_t background = 0;
};

bool parsecell(const char* word, CellSize* cell) {
    const char* x = strchr(word, 'x');
    if (!x || x == word || (size_t)(x - word) >= 16) return false;
    char width[16] = {0};
    memcpy(width, word, (size_t)(x - word));
    long w = 0, h = 0;
    const long lowwidth = 2 * cellmargin + 1, lowheight = 2 * cellmargin + cellnameband + 1;
    if (!parsecount(width, lowwidth, maxcellside, &w) ||
        !parsecount(x + 1, lowheight, maxcellside, &h))
        return false;
    *cell = {(int32_t)w, (int32_t)h};
    return true;
}

int16_t parsebackground(const char* word, int16_t* index) {
    for (int16_t i = 0; i < (int16_t)(sizeof backgroundnames / sizeof *backgroundnames); ++i)
        if (strcmp(word, backgroundnames[i]) == 0) {
            *index = i;
            return 1;
        }
    return 0;
}

// The option words checked and turned into numbers; 0 after a usage error in *status.
int16_t checkwords(const char* command, SheetOptions* o, int* status) {
    if (o->words.empty()) {
        *status = usageerror(command, "missing PATH");
    } else if (!o->output || !o->output[0]) {
        *status = usageerror(command, "missing -o OUT.png");
    } else if (!parsecount(o->columnsword, 1, maxside, &o->columns)) {
        *status = usageerror(command, "--columns takes a whole number from 1 to %ld, not '%s'",
                             maxside, o->columnsword);
    } else if (o->cellword && !parsecell(o->cellword, &o->cell)) {
        *status = usageerror(command,
                             "--cell takes WIDTHxHEIGHT, the width from %d and the height from %d "
                             "to %ld pixels, not '%s'",
                             2 * cellmargin + 1, 2 * cellmargin + cellnameband + 1, maxcellside,
                             o->cellword);
    } else if (o->columns * o->cell.width > maxside) {
        *status = usageerror(command, "%ld columns of %d pixels make a sheet wider than %ld pixels",
                             o->columns, (int)o->cell.width, maxside);
    } else if (!parsebackground(o->backgroundword, &o->background)) {
        *status =
            usageerror(command, "--background takes black, grey, red, green or blue, not '%s'",
                       o->backgroundword);
    } else {
        return 1;
    }
    return 0;
}

int16_t parsewords(int argc, char** argv, SheetOptions* o, int* status) {
    Arguments args;
    if (!commandoptions(argc, argv,
                        {{'o', "out", &o->output, nullptr},
                         {0, "columns", &o->columnsword, nullptr},
                         {0, "cell", &o->cellword, nullptr},
                         {0, "background", &o->backgroundword, nullptr},
                         {0, "name", &o->name, nullptr}},
                        args, status))
        return 0;
    o->words = args.operands;
    return checkwords(argv[0], o, status);
}

// The file of page n (from 1) of pages: OUT itself for a single page, else OUT-n.png.
std::string pagename(const char* output, int32_t page, int32_t pages) {
    if (pages == 1) return output;
    std::string base = output;
    if (base.size() > 4 && strcasecmp(base.c_str() + base.size() - 4, ".png") == 0)
        base.resize(base.size() - 4);
    return base + "-" + std::to_string(page) + ".png";
}

struct Sheet {
    const SheetOptions* o;
    EntryList* list;
    int32_t count;       // entries
    int32_t rows;        // rows of cells in all
    int32_t rowsperpage; // rows of cells a page holds
    Backdrop backdrop;
    CellColours colours;
    uint8_t* band; // one row of cells
};

int32_t sheetwidth(const Sheet& s) {
    return (int32_t)s.o->columns * s.o->cell.width;
}

// Row r of cells into the band: the cells of its entries, black where the level ends.
void drawband(Sheet& s, int32_t r) {
    const CellSize cell = s.o->cell;
    const size_t stride = (size_t)sheetwidth(s) * 3;
    memset(s.band, 0, stride * (size_t)cell.height);
    Thumbnail thumbnail = {};
    for (int32_t c = 0; c < s.o->columns; ++c) {
        const int32_t i = r * (int32_t)s.o->columns + c;
        if (i >= s.count) break;
        Entry* entry = listentry(s.list, i + 1);
        makethumbnail(entry, s.backdrop, cell, &thumbnail);
        drawcell(entry, thumbnail, cell, s.backdrop, s.colours, 0,
                 s.band + (size_t)c * (size_t)cell.width * 3, stride, orderrgb);
    }
    freethumbnail(&thumbnail);
}

// Writes the rows of cells from first, at most rowsperpage of them, as one PNG.
WriteResult writepage(Sheet& s, FileHandle* file, int32_t first) {
    const int32_t rows = std::min(s.rowsperpage, s.rows - first);
    errno = 0;
    PngRowWriter* png =
        startpngrows(file, (int16_t)sheetwidth(s), (int16_t)(rows * s.o->cell.height));
    if (!png) return writefailed(errno);
    for (int32_t r = first; r < first + rows; ++r) {
        drawband(s, r);
        if (writepngrows(png, s.band, s.o->cell.height).failure != WriteFailure::none) break;
    }
    return endpngrows(png);
}

// Writes page p as the file name (standard output when out). 0, or the failure's status.
int writeonepage(Sheet& s, int32_t p, const std::string& name, bool out, int16_t how) {
    FileHandle* file = out ? filestandardoutput() : fileopen(name.c_str(), how);
    if (!file) return toolerror("%s: %s", name.c_str(), strerror(errno));
    const WriteResult result = writepage(s, file, (p - 1) * s.rowsperpage);
    if (result.failure != WriteFailure::none) {
        filediscard(file);
        return toolerror("%s: %s", name.c_str(), strerror(result.error ? result.error : EIO));
    }
    if (!fileclose(file)) return toolerror("%s: %s", name.c_str(), strerror(errno));
    if (!out) printf("%s\n", name.c_str());
    return 0;
}

int writepages(Sheet& s) {
    const int32_t pages = (s.rows + s.rowsperpage - 1) / s.rowsperpage;
    const bool out = strcmp(s.o->output, "-") == 0;
    if (out && pages > 1)
        return toolerror("the sheet takes %d pages, which cannot all go to standard output",
                         (int)pages);
    // OUT named whole is written as the user named it; the pages' names are the sheet's own,
    // so a link in their way is replaced, never followed.
    const int16_t how = pages > 1 ? writebatch : writenamed;
    BatchFolders folders;
    int status = 0;
    for (int32_t p = 1; p <= pages && status == 0; ++p) {
        const std::string name = out ? "standard output" : pagename(s.o->output, p, pages);
        if (pages > 1) notebatchfile(folders, name);
        status = writeonepage(s, p, name, out, how);
    }
    endbatchfolders(folders);
    return status;
}

int drawsheet(const SheetOptions& o, EntryList* list) {
    Sheet s = {};
    s.o = &o;
    s.list = list;
    s.count = listcount(list);
    if (s.count <= 0) return toolerror("the level holds no entries");
    s.rows = (s.count + (int32_t)o.columns - 1) / (int32_t)o.columns;
    s.rowsperpage = (int32_t)(maxside / o.cell.height);
    s.backdrop = backdropof(o.background);
    setuipalette();
    s.colours = cellcolours(orderrgb);
    s.band = (uint8_t*)getmem(sheetwidth(s) * o.cell.height * 3);
    // The cells' images find their palettes in one walk of the list, not one walk each.
    ListPalettes palettes;
    startpalettes(&palettes, listentry(list, 1));
    const int status = writepages(s);
    endpalettes(&palettes);
    freemem(s.band);
    return status;
}

} // namespace

int sheetcommand(int argc, char** argv) {
    SheetOptions o;
    int status = 0;
    if (!parsewords(argc, argv, &o, &status)) return status;
    if (strcmp(o.output, "-") == 0 && refuseterminal()) return 1;
    Walk walk;
    walk.stdinname = o.name;
    if (!walkto(walk, o.words[0], (int)o.words.size() - 1, o.words.data() + 1, true))
        status = toolerror("%s", walk.error.c_str());
    else
        status = drawsheet(o, walk.lists.back());
    clearimage();
    endwalk(walk);
    return status;
}
