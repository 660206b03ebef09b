#include "app/filethumb.h"

#include <algorithm>
#include <cstring>

#include "app/batchrules.h"
#include "app/compose.h"
#include "app/exportplan.h"
#include "app/scan.h"
#include "formats/image.h"
#include "formats/source.h"
#include "support/memory.h"

namespace {

constexpr int32_t gridimages = 4;

struct Search {
    WorkBudget budget;
    bool stopped = false;
    int32_t found = 0; // images decoded so far
    FilePicture* picture;
    // The first image drawn for a cell of the grid as well, so that no more than one decoded
    // image is held at a time whether or not a second one follows.
    FilePicture firstcell = {};
};

// Red, green, blue and alpha of every index: the transparent index and the palette's own
// alpha are kept, as the view blends them over a background.
void indexcolours(const DecodedImage& image, uint8_t colours[256][4]) {
    const int32_t transparent = transparentindex(image);
    for (int32_t i = 0; i < 256; ++i) {
        const PaletteEntry& e = image.palette[i];
        colours[i][0] = e.red;
        colours[i][1] = e.green;
        colours[i][2] = e.blue;
        colours[i][3] = i == transparent ? 0 : e.alpha;
    }
}

// Draws the image fitted and centred in the square of side pixels at (x0, y0) of the picture.
void drawimage(const DecodedImage& image, FilePicture* picture, int32_t x0, int32_t y0,
               int32_t side) {
    const int32_t zoom = fitzoom(image.imgwidth, image.imgheight, side);
    if (zoom == 0 || !image.pixels) return;
    const int32_t width = scaledsize(zoom, image.imgwidth);
    const int32_t height = scaledsize(zoom, image.imgheight);
    x0 += (side - width) / 2;
    y0 += (side - height) / 2;
    uint8_t colours[256][4];
    if (image.depth == 1) indexcolours(image, colours);
    for (int32_t j = 0; j < height; ++j) {
        const size_t row = (size_t)sourceof(zoom, j) * (size_t)image.imgwidth;
        const size_t out = (size_t)(y0 + j) * (size_t)picture->side + (size_t)x0;
        for (int32_t i = 0; i < width; ++i) {
            const size_t at = row + (size_t)sourceof(zoom, i);
            uint8_t* rgb = picture->rgb + 3 * (out + (size_t)i);
            if (image.depth == 1) {
                memcpy(rgb, colours[image.pixels[at]], 3);
                picture->alpha[out + (size_t)i] = colours[image.pixels[at]][3];
            } else {
                memcpy(rgb, image.pixels + 3 * at, 3);
                picture->alpha[out + (size_t)i] = image.alpha ? image.alpha[at] : 255;
            }
        }
    }
}

// Cell n of the 2 x 2 grid, each half the picture's side.
void drawgridcell(const DecodedImage& image, FilePicture* picture, int32_t n) {
    const int32_t cell = picture->side / 2;
    drawimage(image, picture, (n % 2) * cell, (n / 2) * cell, cell);
}

void charge(Search& s, int64_t bytes) {
    if (!spendwork(s.budget, bytes)) s.stopped = true;
}

// Clears the picture and gives it the first image's cell of the grid.
void startgrid(Search& s) {
    FilePicture* picture = s.picture;
    const size_t pixels = (size_t)picture->side * (size_t)picture->side;
    memset(picture->rgb, 0, pixels * 3);
    memset(picture->alpha, 0, pixels);
    const int32_t cell = s.firstcell.side;
    for (int32_t y = 0; y < cell && s.firstcell.rgb; ++y) {
        const size_t from = (size_t)y * (size_t)cell, to = (size_t)y * (size_t)picture->side;
        memcpy(picture->rgb + 3 * to, s.firstcell.rgb + 3 * from, 3 * (size_t)cell);
        memcpy(picture->alpha + to, s.firstcell.alpha + from, (size_t)cell);
    }
}

// A decoded image of the file: the first is drawn alone (and into its cell, kept aside), and
// from the second on each goes into its cell of the grid, the first with it.
void takeimage(Search& s, Entry* item) {
    charge(s, itemcost(item, false));
    if (s.stopped) return;
    DecodedImage record = {};
    if (!tryopenlist(item) || !decodeimageinto(item, &record) || !record.pixels) {
        freeimage(&record);
        return;
    }
    // Only the pixels are sampled; the whole-size display block is not needed.
    freeblock(record.display);
    record.display = nullptr;
    // The image's own palette, as the viewer's "Internal" choice gives it, whatever palette
    // files a viewer would offer: its transparency comes back with its record code.
    setownpalette(record);
    if (s.found == 0) {
        drawimage(record, s.picture, 0, 0, s.picture->side);
        drawimage(record, &s.firstcell, 0, 0, s.firstcell.side);
    } else {
        if (s.found == 1) startgrid(s);
        drawgridcell(record, s.picture, s.found);
    }
    freeimage(&record);
    if (++s.found == gridimages) s.stopped = true;
}

void searchlevel(Search& s, EntryList* list);

// Enters a container item as the export's planner does: never one that repeats a container
// around it, and each list charged what opening it costs. A stream that holds no container was
// unpacked all the same, so its bytes are charged too: a file of many such streams cannot keep
// a file manager's thumbnailer busy past the budget.
void searchinner(Search& s, Entry* container) {
    if (repeatsenclosing(container)) return;
    EntryList* inner = makelist(container->path, container);
    const int64_t size = container->source ? container->source->size : container->size;
    if (inner) {
        charge(s, containercost(size, inner));
        if (!s.stopped) searchlevel(s, inner);
        freelist(inner);
    } else if (container->source) {
        charge(s, size);
    }
    closeentry(container);
}

void searchlevel(Search& s, EntryList* list) {
    const int32_t count = listcount(list);
    for (int32_t slot = 1; slot <= count && !s.stopped; ++slot) {
        Entry* item = listentry(list, slot);
        if (item->kind == 0)
            searchinner(s, item);
        else
            takeimage(s, item);
    }
}

// A picture of side x side pixels, all transparent; none for a side of 0.
void startpicture(FilePicture* picture, int32_t side) {
    const size_t pixels = (size_t)side * (size_t)side;
    *picture = {side, 0, nullptr, nullptr};
    if (side <= 0) return;
    picture->rgb = (uint8_t*)getmem((int32_t)(pixels * 3));
    picture->alpha = (uint8_t*)getmem((int32_t)pixels);
}

} // namespace

int32_t fitzoom(int32_t width, int32_t height, int32_t side) {
    if (width <= 0 || height <= 0 || side <= 0) return 0;
    if (width <= side && height <= side) return std::min(side / width, side / height);
    // width / k <= side exactly when k > width / (side + 1).
    return -(std::max(width / (side + 1), height / (side + 1)) + 1);
}

void freefilepicture(FilePicture* picture) {
    freemem(picture->rgb);
    freemem(picture->alpha);
    *picture = FilePicture{};
}

int16_t drawfilethumbnail(Entry* file, int32_t side, FilePicture* out) {
    freefilepicture(out);
    side = std::clamp(side, smallestthumbnail, largestthumbnail);
    startpicture(out, side);
    Search s;
    s.budget = startbudget(std::max(file->size, 0));
    s.picture = out;
    startpicture(&s.firstcell, side / 2);
    if (tryopenlist(file)) searchinner(s, file);
    freefilepicture(&s.firstcell);
    out->images = s.found;
    if (s.found == 0) freefilepicture(out);
    return s.found > 0 ? 1 : 0;
}
