#include "tests/support/builders_tree.h"

#include "tests/support/builders_containers.h"
#include "tests/support/builders_images.h"

namespace fixture {

Bytes moddedimage1() {
    return {0, 1, 2, 3, 4, 5, 6, 7};
}

Bytes moddedpalette() {
    Bytes entries;
    for (int i = 0; i < 256; ++i) {
        const int colour = i == 8 ? 3 : i;
        entries.insert(entries.end(),
                       {(uint8_t)(colour * 10), (uint8_t)(200 - colour), (uint8_t)(colour * 3)});
    }
    return entries;
}

Bytes moddedtree() {
    const Bytes img1 = shprecord(0x7B, 4, 2, moddedimage1());
    const Bytes img2 =
        shprecord(0x7D, 2, 2, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 9, 9, 255});
    const Bytes pal = paletterecord(0x24, 256, moddedpalette());
    const Bytes shpfile = shp("GIMX", {{"img1", img1}, {"img2", img2}, {"!pal", pal}});
    const std::string note = "hello, modders";
    const Bytes list = c0fb({{"t.txt", Bytes(note.begin(), note.end())}});
    const Bytes archive = bigf({{"car.shp", pack10fb(shpfile)},
                                {"list.c0", list},
                                {"readme", Bytes(note.begin(), note.end())}});
    return pack10fb(archive);
}

} // namespace fixture
