// pixtool unpack, pack and replace: containers taken apart into folders and put back, pictures
// changed and re-encoded, and every kind of bad folder, manifest and picture refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "formats/image.h"
#include "formats/palette.h"
#include "formats/records.h"
#include "formats/tree.h"
#include "tests/support/builders_containers.h"
#include "tests/support/builders_images.h"
#include "tests/support/builders_tree.h"
#include "tests/tools/toolfixture.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::readfile;
using fixture::TempDir;
using fixture::writefile;
using toolfixture::pixtool;

// Wraps the file's bytes as the stored piece of a root item and lets expandtree() open the levels
// inside. A failed expansion is only recorded, and the item is returned as it then stands.
TreeItem readtree(const Bytes& file, const char* name) {
    TreeItem root;
    root.name = name;
    root.stored = ownpiece(file);
    TreeBudget budget;
    std::string error;
    EXPECT_TRUE(expandtree(root, true, budget, &error)) << error;
    return root;
}

// Accepts null and returns null for a missing level or name, so lookups can be nested and checked
// once at the end. Names are compared exactly and the first of several equal ones wins. The
// pointer leads into the tree passed in and must not outlive it.
TreeItem* child(TreeItem* item, const std::string& name) {
    if (!item || !item->inner) return nullptr;
    for (TreeItem& c : item->inner->items)
        if (c.name == name) return &c;
    return nullptr;
}

// The pixels of an image item of a file, as its record holds them.
Bytes pixelsof(const Bytes& file, const std::vector<std::string>& path) {
    TreeItem root = readtree(file, "mod.big");
    TreeItem* at = &root;
    for (const std::string& name : path)
        at = child(at, name);
    // A path that leads nowhere and a record that cannot be read both give empty pixels, which
    // fail any comparison with a picture that has some.
    ImageRecord r;
    if (!at || !readimagerecord(at->data.data(), at->data.size(), 1, &r)) return {};
    return r.pixels;
}

// The palette of car.shp as PLTE bytes.
Bytes ownplte() {
    return fixture::moddedpalette();
}

// Starting point of most pack tests: the modded sample tree written as mod.big and unpacked into
// the folder mod beside it. A test edits files under `folder`, calls pack(), and inspects the
// result through out() or wroteout(). The constructor can only use EXPECT, because a fatal
// assertion needs a function it can return from.
struct Unpacked {
    TempDir dir;
    std::string file, folder;
    Unpacked() {
        file = dir.file("mod.big", fixture::moddedtree());
        folder = dir.path + "/mod";
        auto r = pixtool("unpack -d " + folder + " " + file);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    // Each call writes the same out.big. A test that expects a refusal after a successful pack
    // must delete that file first, or wroteout() would find the earlier result.
    fixture::CommandResult pack(const std::string& options = "") const {
        return pixtool("pack " + options + " " + folder + " " + dir.path + "/out.big");
    }
    Bytes out() const { return readfile(dir.path + "/out.big"); }
    bool wroteout() const { return fs::exists(dir.path + "/out.big"); }
};

TEST(Unpack, EveryContainerOfTheSampleTreePacksBackByteForByte) {
    TempDir dir;
    ASSERT_EQ(pixtool("samples " + dir.path + "/s").status, 0);
    int packed = 0;
    for (const auto& f : fs::recursive_directory_iterator(dir.path + "/s")) {
        // Palette files are no containers, so there is nothing in them to unpack.
        if (!f.is_regular_file() || f.path().extension() == ".PAL") continue;
        SCOPED_TRACE(f.path().string());
        // The running count gives each container a folder of its own, u0 packing to u0.out and so
        // on. These lie beside the tree being walked, not in it, so the walk never meets its own
        // output.
        const std::string folder = dir.path + "/u" + std::to_string(packed), out = folder + ".out";
        auto r = pixtool("unpack -d " + folder + " " + f.path().string());
        ASSERT_EQ(r.status, 0) << r.err;
        r = pixtool("pack " + folder + " " + out);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readfile(out), readfile(f.path().string()));
        ++packed;
    }
    // Without a minimum, a sample tree that yielded no containers would pass.
    EXPECT_GE(packed, 10);
}

TEST(Unpack, WritesBytesPicturesStoredLevelsAndAManifestPerFolder) {
    Unpacked u;
    const std::string shp = u.folder + "/car.shp";
    EXPECT_TRUE(fs::is_directory(shp));
    EXPECT_TRUE(fs::is_directory(u.folder + "/list.c0"));
    EXPECT_EQ(readfile(u.folder + "/readme"),
              Bytes({'h', 'e', 'l', 'l', 'o', ',', ' ', 'm', 'o', 'd', 'd', 'e', 'r', 's'}));
    // The raw file holds the complete image record, header included, and stays next to the PNG
    // made from it.
    EXPECT_EQ(readfile(shp + "/img1"), fixture::shprecord(0x7B, 4, 2, fixture::moddedimage1()));
    // Packed levels keep their stored bytes; the folder of the whole file too.
    EXPECT_EQ(readfile(u.folder + "/.stored/level"), fixture::moddedtree());
    EXPECT_TRUE(fs::exists(shp + "/.stored/level"));
    for (const char* name : {"pixscope-manifest.json", "list.c0/pixscope-manifest.json",
                             "car.shp/pixscope-manifest.json"})
        EXPECT_TRUE(fs::exists(u.folder + "/" + name)) << name;
    // An 8-bit image is an indexed PNG in its own palette, its indices as they are.
    const fixture::PngFile png = fixture::readpng(shp + "/img1.png");
    ASSERT_TRUE(png.ok);
    // Colour type 3 is PNG's indexed form, so the samples compared next are palette indices and
    // not colours.
    EXPECT_EQ(png.colourtype, 3);
    EXPECT_EQ(png.samples, fixture::moddedimage1());
    ASSERT_TRUE(png.chunk("PLTE"));
    EXPECT_EQ(png.chunk("PLTE")->data, ownplte());
    EXPECT_TRUE(fs::exists(shp + "/img2.png"));
    // A palette item is no image and gets no picture.
    EXPECT_FALSE(fs::exists(shp + "/!pal.png"));
    // An 8-bit image whose palette is RGB6 and whose first pixel is 0 shows index 0 transparent.
    const fixture::PngFile img3 = fixture::readpng(shp + "/img3.png");
    ASSERT_TRUE(img3.chunk("tRNS"));
    // Entry 0 of tRNS is the alpha of palette index 0, and 0 means fully transparent.
    EXPECT_EQ(img3.chunk("tRNS")->data[0], 0);
}

TEST(Unpack, ClashingAndUnsafeNamesGetFilesOfTheirOwn) {
    TempDir dir;
    // Each item's one byte, and the file that must hold it: the batch rules' clean names (a
    // name that is not UTF-8 read as Latin-1) and their ~N clash rule, case ignored.
    const struct {
        std::string name, file;
    } cases[] = {
        {"x", "x"},
        {"X", "X~2"},
        {"x", "x~3"},
        {"../up", "___up"},
        {"x.png", "x.png"},
        {".", "_"},
        {"_", "_~2"},
        {"a\\b\x7f", "a_b_"},
        {"caf\xe9", "caf\xc3\xa9"},
        {"pixscope-manifest.json", "pixscope-manifest.json~2"},
    };
    std::vector<fixture::Item> items;
    for (const auto& c : cases)
        items.push_back({c.name, Bytes{(uint8_t)('a' + items.size())}});
    const std::string file = dir.file("n.big", fixture::bigf(items));
    ASSERT_EQ(pixtool("unpack -d " + dir.path + "/u " + file).status, 0);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(readfile(dir.path + "/u/" + cases[i].file), Bytes{(uint8_t)('a' + i)})
            << cases[i].file;
    // The cleaned file names no longer tell the original ones, so an identical container also
    // proves that the manifest kept duplicates, dots and non-UTF-8 bytes.
    ASSERT_EQ(pixtool("pack " + dir.path + "/u " + dir.path + "/out").status, 0);
    EXPECT_EQ(readfile(dir.path + "/out"), readfile(file));
}

// An SHP of a palette and 3000 one-pixel images named "0001" to "3000", pixel i % 16: more
// entries than the viewer shows of a level.
Bytes longshp() {
    Bytes colours;
    // Entry i is (16 * i, 255 - i, 9), so all sixteen colours differ and each colour stands for
    // exactly one index.
    for (int i = 0; i < 16; ++i)
        colours.insert(colours.end(), {(uint8_t)(i * 16), (uint8_t)(255 - i), 9});
    std::vector<fixture::Item> items = {{"!pal", fixture::paletterecord(0x24, 16, colours)}};
    for (int i = 1; i <= 3000; ++i) {
        char name[8];
        snprintf(name, sizeof name, "%04d", i);
        items.push_back({name, fixture::shprecord(0x7B, 1, 1, {(uint8_t)(i % 16)})});
    }
    return fixture::shp("GIMX", items);
}

TEST(Unpack, EveryImageOfALevelPastTheViewersShownPartGetsItsPictureAndPacksBack) {
    TempDir dir;
    const std::string file = dir.file("long.shp", longshp()), folder = dir.path + "/u";
    auto r = pixtool("unpack -d " + folder + " " + file);
    ASSERT_EQ(r.status, 0) << r.err;
    int pictures = 0;
    for (const auto& f : fs::directory_iterator(folder))
        pictures += f.path().extension() == ".png";
    // One PNG for each image and none for "!pal", the 3001st item.
    EXPECT_EQ(pictures, 3000);
    for (const char* name : {"2998", "2999", "3000"}) {
        const fixture::PngFile png = fixture::readpng(folder + "/" + name + ".png");
        ASSERT_TRUE(png.ok) << name;
        // The expected indices are 6, 7 and 8, the remainders of 2998, 2999 and 3000 by 16.
        EXPECT_EQ(png.samples, Bytes({(uint8_t)(atoi(name) % 16)})) << name;
    }
    // A picture past the shown part changed is re-encoded too.
    const fixture::PngFile last = fixture::readpng(folder + "/3000.png");
    ASSERT_TRUE(last.chunk("PLTE"));
    // Index 5 replaces the original 8 while the palette is taken over from the unpacked picture,
    // so only the pixel counts as changed.
    writefile(folder + "/3000.png", fixture::pngfile(1, 1, 3, {5}, last.chunk("PLTE")->data));
    r = pixtool("pack " + folder + " " + dir.path + "/out.shp");
    ASSERT_EQ(r.status, 0) << r.err;
    TreeItem after = readtree(readfile(dir.path + "/out.shp"), "long.shp");
    ASSERT_TRUE(child(&after, "3000"));
    EXPECT_EQ(child(&after, "3000")->data, fixture::shprecord(0x7B, 1, 1, {5}));
    // The neighbour must keep its pixel, 2999 % 16 = 7, to show that the edit landed on the right
    // item.
    EXPECT_EQ(child(&after, "2999")->data, fixture::shprecord(0x7B, 1, 1, {2999 % 16}));
}

TEST(Unpack, AnOripItemIsAFolderOfItsWholeFileEntryAndPacksBack) {
    TempDir dir;
    const Bytes orip = fixture::orip("scene.orp", {"first", "second"});
    // The same ORIP content is stored once plain and once compressed. Both must open to the same
    // entry, and the compressed one must also return to its exact stream, which the content alone
    // does not determine.
    const std::string file = dir.file(
        "o.big", fixture::bigf({{"scene.orip", orip}, {"packed.orip", fixture::pack10fb(orip)}}));
    ASSERT_EQ(pixtool("unpack -d " + dir.path + "/u " + file).status, 0);
    EXPECT_EQ(readfile(dir.path + "/u/scene.orip/scene.orp"), orip);
    EXPECT_EQ(readfile(dir.path + "/u/packed.orip/scene.orp"), orip);
    EXPECT_TRUE(fs::exists(dir.path + "/u/packed.orip/.stored/level"));
    ASSERT_EQ(pixtool("pack " + dir.path + "/u " + dir.path + "/out").status, 0);
    EXPECT_EQ(readfile(dir.path + "/out"), readfile(file));
}

TEST(Pack, AChangedPictureIsReencodedAndOnlyTheLevelsAroundItPacked) {
    Unpacked u;
    const std::string shp = u.folder + "/car.shp";
    // Index 8 repeats the colour of index 3: a pixel keeps the index it had, a pixel that
    // takes that colour anew gets the lowest index of it.
    const Bytes indices = {7, 6, 5, 4, 3, 8, 1, 0};
    writefile(shp + "/img1.png", fixture::pngfile(4, 2, 3, indices, ownplte()));
    auto r = u.pack();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pixelsof(u.out(), {"car.shp", "img1"}), indices);

    // The same colours as RGBA, unpacked again from what was packed: each colour is mapped
    // back to an index. Pixel 5 had index 8 and keeps it; pixel 4 takes the same colour anew
    // and gets the lowest index of it, 3.
    const std::string again = u.dir.path + "/again";
    ASSERT_EQ(pixtool("unpack -d " + again + " " + u.dir.path + "/out.big").status, 0);
    Bytes rgba;
    const Bytes plte = ownplte();
    // Colour type 6 carries no indices, so the packer has only colours to go by. Entry i lies at
    // PLTE bytes 3 * i to 3 * i + 2, for example 21 to 23 for index 7.
    for (uint8_t i : {7, 6, 5, 4, 8, 8, 1, 0})
        rgba.insert(rgba.end(), {plte[3 * i], plte[3 * i + 1], plte[3 * i + 2], 255});
    writefile(again + "/car.shp/img1.png", fixture::pngfile(4, 2, 6, rgba));
    r = pixtool("pack " + again + " " + u.dir.path + "/out.big");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pixelsof(u.out(), {"car.shp", "img1"}), Bytes({7, 6, 5, 4, 3, 8, 1, 0}));

    TreeItem before = readtree(fixture::moddedtree(), "mod.big");
    TreeItem after = readtree(u.out(), "mod.big");
    // Compares the stored bytes and not just the contents, so an untouched neighbour that was
    // compressed anew would be noticed.
    EXPECT_EQ(child(&after, "list.c0")->stored.copy(), child(&before, "list.c0")->stored.copy());
    EXPECT_EQ(child(&after, "readme")->stored.copy(), child(&before, "readme")->stored.copy());
    // Both levels around the changed image must come back in the stream kind they had, not as
    // plain data.
    EXPECT_EQ(after.streamkind, 0x10);
    EXPECT_EQ(child(&after, "car.shp")->streamkind, 0x10);
    // An unchanged image inside the rebuilt car.shp still has its old record.
    EXPECT_EQ(child(child(&after, "car.shp"), "img2")->data,
              child(child(&before, "car.shp"), "img2")->data);
}

// A picture removed leaves its item as it was; one that is there but cannot be read is an
// error naming it, never an edit dropped in silence.
TEST(Pack, APictureThatIsGoneCountsAsUnchangedAndOneThatCannotBeReadIsAnError) {
    Unpacked u;
    const std::string png = u.folder + "/car.shp/img1.png";
    fs::remove(png);
    auto r = u.pack();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(u.out(), fixture::moddedtree());

    fs::create_directory(png);
    fs::remove(u.dir.path + "/out.big");
    r = u.pack();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(png + ": "), std::string::npos) << r.err;
    EXPECT_FALSE(u.wroteout());
}

// A picture that is a symbolic link is read when the link stays inside the folder, refused
// when it leads outside it, and an error when it leads nowhere: the link is there, so the
// picture is not taken as gone.
TEST(Pack, APictureThatIsALinkIsReadOnlyWhenItStaysInside) {
    struct Case {
        const char* what;
        bool outside, dangling;
        int status;
        const char* error; // after the picture's path
    };
    const Case cases[] = {
        {"inside", false, false, 0, ""},
        {"outside", true, false, 1, ": a link to outside "},
        {"to nothing", false, true, 1, ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unpacked u;
        TempDir outside;
        const std::string png = u.folder + "/car.shp/img1.png";
        const std::string target =
            c.outside ? outside.path + "/img1.png" : u.folder + "/car.shp/img1.real.png";
        fs::rename(png, target);
        if (c.dangling) fs::remove(target);
        fs::create_symlink(target, png);
        auto r = u.pack();
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0) {
            EXPECT_EQ(u.out(), fixture::moddedtree());
        }
        EXPECT_EQ(r.err.find("pixtool: " + png + c.error) == 0, c.status != 0) << r.err;
        EXPECT_EQ(u.wroteout(), c.status == 0);
    }
}

TEST(Pack, AChangedRawFileIsStoredAsItIsAndBothChangedIsAnError) {
    Unpacked u;
    const Bytes text = {'n', 'e', 'w'};
    // Only the raw file is touched here, and its new length of three bytes is accepted without any
    // picture being involved.
    writefile(u.folder + "/list.c0/t.txt", text);
    auto r = u.pack();
    ASSERT_EQ(r.status, 0) << r.err;
    TreeItem after = readtree(u.out(), "mod.big");
    EXPECT_EQ(child(child(&after, "list.c0"), "t.txt")->data, text);

    const std::string shp = u.folder + "/car.shp";
    // The record now says index 1 everywhere and the picture says index 2. Neither can be
    // preferred, so the error has to name both files.
    writefile(shp + "/img1", fixture::shprecord(0x7B, 4, 2, Bytes(8, 1)));
    writefile(shp + "/img1.png", fixture::pngfile(4, 2, 3, Bytes(8, 2), ownplte()));
    // Removes the result of the first pack so that wroteout() speaks for the second.
    fs::remove(u.dir.path + "/out.big");
    r = u.pack();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(shp + "/img1 and " + shp + "/img1.png"), std::string::npos) << r.err;
    EXPECT_FALSE(u.wroteout());
}

// The colours the viewer converts a palette record of the file to, as PLTE bytes.
Bytes palettecolours(const Bytes& file, const std::vector<std::string>& path, size_t entries) {
    TreeItem root = readtree(file, "mod.big");
    TreeItem* at = &root;
    for (const std::string& name : path)
        at = child(at, name);
    if (!at) return {};
    // convertpalette() gets a full-size table whatever the record holds, and only the first
    // `entries` colours are returned, so `entries` must not exceed paletteentries. Comparing
    // converted colours leaves the record's own coding out of the test.
    std::vector<PaletteEntry> colours(paletteentries);
    convertpalette(colours.data(), at->data.data(), (int32_t)at->data.size());
    Bytes out;
    for (size_t i = 0; i < entries; ++i)
        out.insert(out.end(), {colours[i].red, colours[i].green, colours[i].blue});
    return out;
}

// The colours of an image item as the viewer gives them (palette search included), as RGB.
Bytes shownrgb(const Bytes& file, const std::vector<std::string>& path) {
    const Bytes pixels = pixelsof(file, path);
    std::vector<std::string> palpath = path;
    palpath.back() = "!pal";
    const Bytes plte = palettecolours(file, palpath, 256);
    Bytes out;
    for (uint8_t p : pixels)
        out.insert(out.end(), {plte[3 * p], plte[3 * p + 1], plte[3 * p + 2]});
    return out;
}

// Colours that are nowhere in car.shp's palette: (i * 16, 7, 255 - i).
Bytes newcolours(int count) {
    Bytes out;
    for (int i = 0; i < count; ++i)
        out.insert(out.end(), {(uint8_t)(i * 16), 7, (uint8_t)(255 - i)});
    return out;
}

TEST(Pack, PaletteKeepsEveryIndexAKeptImageUsesAndGivesNewColoursTheLowestFreeOnes) {
    // car.shp: img1 (indices 0-7) and img4 (indices 1-4) take "!pal" (RGB8, code 0x24, whose
    // 0 and 255 may be a transparent index).
    const Bytes sixteen = newcolours(16);
    // An editor's palette: only the colours used, in an order of its own.
    Bytes shortened;
    for (int i = 7; i >= 0; --i)
        shortened.insert(shortened.end(), sixteen.begin() + 3 * i, sixteen.begin() + 3 * i + 3);
    const Bytes one = {7, 6, 5, 4, 3, 2, 1, 0}; // sixteen's colours 0 to 7 in pixel order
    {
        SCOPED_TRACE("img1 edited, img4 kept");
        Unpacked u;
        writefile(u.folder + "/car.shp/img1.png", fixture::pngfile(4, 2, 3, one, shortened));
        const Bytes img4 = shownrgb(fixture::moddedtree(), {"car.shp", "img4"});
        auto r = u.pack("--palette");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(shownrgb(u.out(), {"car.shp", "img4"}), img4);
        EXPECT_EQ(shownrgb(u.out(), {"car.shp", "img1"}),
                  Bytes(sixteen.begin(), sixteen.begin() + 24));
        // 0 is kept back, 1 to 4 are img4's: the new colours take 5 to 12 in pixel order.
        EXPECT_EQ(pixelsof(u.out(), {"car.shp", "img1"}), Bytes({5, 6, 7, 8, 9, 10, 11, 12}));
        const Bytes before = palettecolours(fixture::moddedtree(), {"car.shp", "!pal"}, 256);
        const Bytes after = palettecolours(u.out(), {"car.shp", "!pal"}, 256);
        EXPECT_EQ(Bytes(after.begin() + 13 * 3, after.end()),
                  Bytes(before.begin() + 13 * 3, before.end()));
    }
    {
        SCOPED_TRACE("img1 and img4 edited: free indices in list order");
        Unpacked u;
        writefile(u.folder + "/car.shp/img1.png", fixture::pngfile(4, 2, 3, one, shortened));
        // img4: one colour img1 brings (sixteen's 3) and three more.
        writefile(u.folder + "/car.shp/img4.png",
                  fixture::pngfile(2, 2, 3, {3, 8, 9, 10}, sixteen));
        auto r = u.pack("--palette");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(pixelsof(u.out(), {"car.shp", "img1"}), Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(pixelsof(u.out(), {"car.shp", "img4"}), Bytes({4, 9, 10, 11}));
        Bytes shown4;
        for (int c : {3, 8, 9, 10})
            shown4.insert(shown4.end(), sixteen.begin() + 3 * c, sixteen.begin() + 3 * c + 3);
        EXPECT_EQ(shownrgb(u.out(), {"car.shp", "img4"}), shown4);
    }
    {
        SCOPED_TRACE("a colour not in the palette, without --palette");
        Unpacked u;
        writefile(u.folder + "/car.shp/img1.png", fixture::pngfile(4, 2, 3, one, shortened));
        auto r = u.pack();
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("pixel (0, 0) has the colour #0007ff, which is not in the image's "
                             "palette; --palette adds new colours to it"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(u.wroteout());
    }
}

TEST(Pack, PaletteRefusesMoreNewColoursThanFreeIndicesAndWritesNothing) {
    // "a" uses indices 1 to 250 of the shared RGB8 palette; "b" is edited to eight new colours,
    // and only 251 to 254 are free.
    TempDir dir;
    Bytes a(16 * 16);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = (uint8_t)(i % 250 + 1);
    Bytes grey;
    for (int i = 0; i < 256; ++i)
        grey.insert(grey.end(), {(uint8_t)i, (uint8_t)i, (uint8_t)i});
    const std::string file = dir.file(
        "p.shp", fixture::shp("GIMX", {{"a", fixture::shprecord(0x7B, 16, 16, a)},
                                       {"b", fixture::shprecord(0x7B, 4, 2, Bytes(8, 1))},
                                       {"!pal", fixture::paletterecord(0x24, 256, grey)}}));
    const std::string folder = dir.path + "/u";
    ASSERT_EQ(pixtool("unpack -d " + folder + " " + file).status, 0);
    const Bytes eight = newcolours(8);
    const std::string png =
        dir.file("b.png", fixture::pngfile(4, 2, 3, {0, 1, 2, 3, 4, 5, 6, 7}, eight));
    fs::copy_file(png, folder + "/b.png", fs::copy_options::overwrite_existing);
    for (const std::string& command :
         {"pack --palette " + folder + " " + dir.path + "/out.shp",
          "replace --palette " + file + " b --with " + png + " -o " + dir.path + "/out.shp"}) {
        SCOPED_TRACE(command);
        auto r = pixtool(command);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("b.png: pixel (0, 1) has the colour #4007fb, and no index of the "
                             "palette '!pal' is left for it"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(dir.path + "/out.shp"));
    }
}

// An SHP whose palette item "!pal" is a 1 x 1 image carrying the RGB8 palette as its
// attachment, and the image "img1" (2 x 1) that takes its palette from it.
Bytes attachedpaletteshp(const Bytes& colours) {
    const Bytes pal =
        fixture::imagewithattached(0x7B, 1, 1, {3}, fixture::paletterecord(0x24, 4, colours));
    return fixture::shp("GIMX", {{"img1", fixture::shprecord(0x7B, 2, 1, {1, 2})}, {"!pal", pal}});
}

TEST(Pack, PaletteReencodesThePaletteAttachedToAnImageThatIsThePaletteItem) {
    TempDir dir;
    const Bytes before = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const Bytes after = {0, 0, 0, 200, 100, 50, 25, 75, 125, 255, 255, 255};
    // The image of "!pal" keeps its index 3; img1's two new colours take 1 and 2 (0 is kept
    // back as a possible transparent index).
    const Bytes expected = attachedpaletteshp({1, 2, 3, 25, 75, 125, 200, 100, 50, 10, 11, 12});
    const std::string file = dir.file("p.shp", attachedpaletteshp(before)),
                      folder = dir.path + "/u";
    ASSERT_EQ(pixtool("unpack -d " + folder + " " + file).status, 0);
    const std::string png = dir.file("new.png", fixture::pngfile(2, 1, 3, {2, 1}, after));
    fs::copy_file(png, folder + "/img1.png", fs::copy_options::overwrite_existing);
    // The image of "!pal" is kept byte for byte; only its attached record takes the colours.
    const struct {
        const char* what;
        std::string command;
    } commands[] = {
        {"pack", "pack --palette " + folder + " " + dir.path + "/out.shp"},
        {"replace",
         "replace --palette " + file + " img1 --with " + png + " -o " + dir.path + "/out.shp"},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        fs::remove(dir.path + "/out.shp");
        auto r = pixtool(c.command);
        ASSERT_EQ(r.status, 0) << r.err;
        TreeItem out = readtree(readfile(dir.path + "/out.shp"), "p.shp");
        TreeItem want = readtree(expected, "p.shp");
        ASSERT_TRUE(child(&out, "!pal") && child(&out, "img1"));
        EXPECT_EQ(child(&out, "!pal")->data, child(&want, "!pal")->data);
        EXPECT_EQ(child(&out, "img1")->data, fixture::shprecord(0x7B, 2, 1, {1, 2}));
    }
    // An attached record that is no palette is refused, naming the picture and the item.
    const Bytes notpalette = fixture::shp(
        "GIMX", {{"img1", fixture::shprecord(0x7B, 2, 1, {1, 2})},
                 {"!pal", fixture::imagewithattached(0x7B, 1, 1, {3}, Bytes(16, 0x6F))}});
    const std::string bad = dir.file("bad.shp", notpalette);
    auto r = pixtool("replace --palette " + bad + " img1 --with " + png + " -o " + dir.path +
                     "/bad.out");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(png + ": the palette item '!pal' is an image whose attached record is no "
                               "palette record"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir.path + "/bad.out"));
}

TEST(Replace, AnImageInAPackedShpInABigfInAStreamReadsBackAsThePicture) {
    TempDir dir;
    const std::string file = dir.file("mod.big", fixture::moddedtree());
    const Bytes indices = {1, 1, 2, 2, 3, 3, 4, 4};
    const std::string png = dir.file("new.png", fixture::pngfile(4, 2, 3, indices, ownplte()));
    // ITEMs are read as every command reads them: "#1" is the first entry of the sorted
    // listing, car.shp.
    auto r =
        pixtool("replace " + file + " '#1' img1 --with " + png + " -o " + dir.path + "/out.big");
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes out = readfile(dir.path + "/out.big");
    EXPECT_EQ(pixelsof(out, {"car.shp", "img1"}), indices);
    TreeItem before = readtree(fixture::moddedtree(), "mod.big");
    TreeItem after = readtree(out, "mod.big");
    EXPECT_EQ(after.streamkind, 0x10);
    EXPECT_EQ(child(&after, "car.shp")->streamkind, 0x10);
    EXPECT_EQ(child(&after, "list.c0")->stored.copy(), child(&before, "list.c0")->stored.copy());

    // A 32-bit image takes any picture; any other file is stored as it is.
    const Bytes rgba = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::string png32 = dir.file("rgba.png", fixture::pngfile(3, 1, 6, rgba));
    r = pixtool("replace " + file + " car.shp img2 --with " + png32 + " -o " + dir.path +
                "/out2.big");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pixelsof(readfile(dir.path + "/out2.big"), {"car.shp", "img2"}), rgba);
    const std::string text = dir.file("t.txt", {'x'});
    r = pixtool("replace " + file + " readme --with " + text + " -o " + dir.path + "/out3.big");
    ASSERT_EQ(r.status, 0) << r.err;
    TreeItem third = readtree(readfile(dir.path + "/out3.big"), "mod.big");
    EXPECT_EQ(child(&third, "readme")->data, Bytes({'x'}));

    // With --palette the picture's new colour is added to the container's palette item, at
    // the lowest index that neither img4 (1 to 4) nor a transparent index (0) takes.
    const Bytes plte = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    const std::string png3 = dir.file("three.png", fixture::pngfile(4, 2, 3, Bytes(8, 2), plte));
    r = pixtool("replace --palette " + file + " car.shp img1 --with " + png3 + " -o " + dir.path +
                "/out4.big");
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes out4 = readfile(dir.path + "/out4.big");
    const Bytes newplte = palettecolours(out4, {"car.shp", "!pal"}, 256);
    EXPECT_EQ(Bytes(newplte.begin() + 15, newplte.begin() + 18), Bytes({70, 80, 90}));
    EXPECT_EQ(pixelsof(out4, {"car.shp", "img1"}), Bytes(8, 5));
    EXPECT_EQ(shownrgb(out4, {"car.shp", "img4"}),
              shownrgb(fixture::moddedtree(), {"car.shp", "img4"}));
}

TEST(Replace, OutMustNotBeThePathItReads) {
    TempDir dir;
    const std::string file = dir.file("mod.big", fixture::moddedtree());
    const std::string text = dir.file("t.txt", {'x'});
    auto r = pixtool("replace " + file + " readme --with " + text + " -o " + file);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("OUT must not be PATH"), std::string::npos) << r.err;
    // The refusal must come before anything is written, or the input would already be damaged.
    EXPECT_EQ(readfile(file), fixture::moddedtree());
}

TEST(Replace, AContainerIsReplacedOnlyByAContainerOfItsLayout) {
    TempDir dir;
    const std::string file = dir.file("mod.big", fixture::moddedtree());
    const std::string png =
        dir.file("edit.png", fixture::pngfile(4, 2, 3, Bytes(8, 1), ownplte()));
    const std::string out = dir.path + "/out.big";
    // The image's name forgotten: the PNG would take the place of the packed SHP.
    auto r = pixtool("replace --with " + png + " -o " + out + " " + file + " car.shp");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pixtool: " + png +
                         ": no shp container, as 'car.shp' is; --force replaces it all the "
                         "same\n");
    EXPECT_FALSE(fs::exists(out));
    r = pixtool("replace --force --with " + png + " -o " + out + " " + file + " car.shp");
    EXPECT_EQ(r.status, 0) << r.err;
    TreeItem forced = readtree(readfile(out), "mod.big");
    ASSERT_NE(child(&forced, "car.shp"), nullptr);
    EXPECT_EQ(child(&forced, "car.shp")->data, readfile(png));
    // A plain list for a BIGF's C0 FB list item is refused the same way.
    const std::string text = dir.file("t.txt", {'x'});
    fs::remove(out);
    r = pixtool("replace --with " + text + " -o " + out + " " + file + " list.c0");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no c0fb container, as 'list.c0' is"), std::string::npos) << r.err;

    // An SHP, given unpacked or packed, replaces the packed SHP and is packed in its kind.
    const Bytes shp = fixture::shp("GIMX", {{"news", fixture::shprecord(0x7B, 1, 1, {5})}});
    for (const Bytes& given : {shp, fixture::pack10fb(shp)}) {
        SCOPED_TRACE(given.size());
        const std::string with = dir.file("new.shp", given);
        fs::remove(out);
        r = pixtool("replace --with " + with + " -o " + out + " " + file + " car.shp");
        ASSERT_EQ(r.status, 0) << r.err;
        TreeItem after = readtree(readfile(out), "mod.big");
        TreeItem* replaced = child(&after, "car.shp");
        ASSERT_NE(replaced, nullptr);
        EXPECT_EQ(replaced->streamkind, 0x10);
        EXPECT_EQ(pixelsof(readfile(out), {"car.shp", "news"}), Bytes({5}));
    }
}

TEST(Pack, PackAndReplaceSayWhatTheyWroteAnew) {
    Unpacked u;
    auto r = u.pack();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, ""); // an unchanged folder
    const std::string shp = u.folder + "/car.shp";
    writefile(shp + "/img1.png", fixture::pngfile(4, 2, 3, {7, 6, 5, 4, 3, 2, 1, 0}, ownplte()));
    writefile(u.folder + "/readme", {'n', 'e', 'w'});
    r = u.pack();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "pixtool: " + shp + "/img1: re-encoded from " + shp + "/img1.png\n" +
                         "pixtool: " + u.folder + "/readme: stored anew\n");
    writefile(shp + "/img1.png", fixture::pngfile(4, 2, 3, Bytes(8, 0), newcolours(1)));
    writefile(u.folder + "/readme", {'h', 'e', 'l', 'l', 'o', ',', ' ', 'm', 'o', 'd', 'd', 'e',
                                     'r', 's'});
    r = u.pack("--palette");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "pixtool: " + shp + "/img1: re-encoded from " + shp + "/img1.png\n" +
                         "pixtool: " + shp + "/!pal: palette re-encoded\n");

    const std::string png =
        u.dir.file("p.png", fixture::pngfile(4, 2, 3, Bytes(8, 0), newcolours(1)));
    const std::string own = u.dir.file("own.png", fixture::pngfile(4, 2, 3, Bytes(8, 2), ownplte()));
    const std::string text = u.dir.file("t.txt", {'x'});
    const struct {
        std::string words, lines;
    } cases[] = {
        {"car.shp img1 --with " + own, "pixtool: car.shp/img1: re-encoded from " + own + "\n"},
        {"car.shp img1 --palette --with " + png,
         "pixtool: car.shp/img1: re-encoded from " + png + "\npixtool: car.shp/!pal: palette "
         "re-encoded\n"},
        {"list.c0 t.txt --with " + text, "pixtool: list.c0/t.txt: stored anew\n"},
    };
    for (const auto& c : cases) {
        fs::remove(u.dir.path + "/r.big");
        r = pixtool("replace " + u.file + " " + c.words + " -o " + u.dir.path + "/r.big");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, c.lines);
    }
}

TEST(Replace, PicturesThatDoNotFitAreRefusedNamingTheFile) {
    TempDir dir;
    const std::string file = dir.file("mod.big", fixture::moddedtree());
    Bytes plte300 = ownplte();
    // 300 entries make 900 bytes of PLTE, more than the 256 entries PNG allows. The added ones are
    // black.
    plte300.resize(300 * 3, 0);
    Bytes offpalette = ownplte();
    // Byte 3 is the red of entry 1. All eight pixels of that case use index 1, so the first one
    // examined, (0, 0), is the one reported.
    offpalette[3] = 1; // entry 1's colour is nowhere in the image's palette
    const struct {
        const char* what;
        const char* item;
        Bytes png;
        const char* options;
        const char* message;
    } cases[] = {
        {"a colour not in the palette", "img1", fixture::pngfile(4, 2, 3, Bytes(8, 1), offpalette),
         "", "pixel (0, 0)"},
        {"a picture of 0 x 0", "img1", fixture::pngfile(0, 0, 6, {}), "", "new.png"},
        {"a picture of 40,000 x 40,000", "img2", fixture::pngfile(40000, 40000, 6, {}), "",
         "new.png"},
        {"a palette of 300 entries", "img1", fixture::pngfile(4, 2, 3, Bytes(8, 1), plte300), "",
         "new.png"},
        {"a palette RGB6 cannot hold", "img3",
         fixture::pngfile(2, 1, 3, {0, 1}, {0, 0, 0, 255, 1, 0}), "--palette ",
         "palette entry 1 (255, 1, 0) cannot be coded exactly as RGB6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string png = dir.file("new.png", c.png);
        auto r = pixtool(std::string("replace ") + c.options + file + " car.shp " + c.item +
                         " --with " + png + " -o " + dir.path + "/out.big");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir.path + "/out.big"));
    }
    // With --lossy the palette is rounded to what RGB6 holds.
    const std::string png =
        dir.file("new.png", fixture::pngfile(2, 1, 3, {0, 1}, {0, 0, 0, 255, 1, 0}));
    auto r = pixtool("replace --palette --lossy " + file + " car.shp img3 --with " + png + " -o " +
                     dir.path + "/out.big");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(Pack, PicturesAnEditorSavedAgainWithoutAnEditPackBackUnchanged) {
    // ImageMagick's re-saves: as RGB, as RGBA, and as an indexed PNG whose palette holds only
    // the colours used, in its own order.
    const struct {
        const char* item;
        const char* format;
    } cases[] = {
        {"img1", "PNG24"}, {"img1", "PNG32"}, {"img1", "PNG8"}, {"img2", "PNG32"}, {"img4", "PNG8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " as " + c.format);
        Unpacked u;
        const std::string png = u.folder + "/car.shp/" + c.item + ".png";
        const Bytes before = readfile(png);
        auto magick = fixture::runcommand("convert '" + png + "' " + c.format + ":'" + png + "'");
        ASSERT_EQ(magick.status, 0) << magick.err;
        ASSERT_NE(readfile(png), before); // the editor wrote a file of its own
        auto r = u.pack();
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(pixelsof(u.out(), {"car.shp", c.item}),
                  pixelsof(fixture::moddedtree(), {"car.shp", c.item}));
    }
}

TEST(Pack, ADamagedAncillaryChunkIsAWarningAndADamagedPictureIsRefused) {
    const Bytes indices = {7, 6, 5, 4, 3, 2, 1, 0};
    const Bytes good = fixture::pngfile(4, 2, 3, indices, ownplte());
    Unpacked u;
    const std::string png = u.folder + "/car.shp/img1.png";
    writefile(png, fixture::withchunk(good, "sRGB", {0, 0, 0}));
    auto r = u.pack();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "pixtool: " + png + ": sRGB: invalid; the chunk is ignored\n" +
                         "pixtool: " + u.folder + "/car.shp/img1: re-encoded from " + png + "\n");
    EXPECT_EQ(pixelsof(u.out(), {"car.shp", "img1"}), indices);

    const Bytes packed = u.out();
    const struct {
        const char* what;
        Bytes png;
    } bad[] = {
        {"a palette of no entries", fixture::pngfile(4, 2, 3, indices, {})},
        {"a picture of 0 x 0", fixture::pngfile(0, 0, 3, {}, ownplte())},
        {"IDAT cut short", Bytes(good.begin(), good.end() - 20)},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        writefile(png, c.png);
        r = u.pack();
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("pixtool: " + png + ": ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(u.out(), packed);
        r = pixtool("replace " + u.file + " car.shp img1 --with " + png + " -o " + u.dir.path +
                    "/replaced.big");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("pixtool: " + png + ": ", 0), 0u) << r.err;
        EXPECT_FALSE(fs::exists(u.dir.path + "/replaced.big"));
    }
}

// Changes the first occurrence only. A missing `from` is recorded as a failure, because an
// unaltered manifest would leave the case testing nothing.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(Pack, ManifestsThatAreMissingCutOrLyingAreRefused) {
    const std::string readmehex = "726561646d65"; // "readme"
    const struct {
        const char* what;
        std::string (*change)(const std::string& manifest, const std::string& name);
    } cases[] = {
        {"cut", [](const std::string& m, const std::string&) { return m.substr(0, m.size() / 2); }},
        {"an unknown layout",
         [](const std::string& m, const std::string&) {
             return replaced(m, "\"layout\":\"bigf\"", "\"layout\":\"zip\"");
         }},
        {"an item that is not there",
         [](const std::string& m, const std::string&) {
             return replaced(m, "\"file\":\"readme\"", "\"file\":\"gone\"");
         }},
        {"a name that is not hex",
         [](const std::string& m, const std::string& name) {
             return replaced(m, "\"name\":\"" + name + "\"", "\"name\":\"" + name + "z\"");
         }},
        {"a stream kind of 99",
         [](const std::string& m, const std::string&) {
             return replaced(m, "\"stream\":16", "\"stream\":99");
         }},
        {"more items than a level lists",
         [](const std::string& m, const std::string&) {
             const size_t start = m.find("\"items\":[") + 9;
             std::string items = "{}";
             for (int i = 0; i < (1 << 20); ++i)
                 items += ",{}";
             return m.substr(0, start) + items + "]}";
         }},
        {"a hash that is not hex",
         [](const std::string& m, const std::string&) {
             const size_t at = m.find("\"hash\":\"") + 8;
             return m.substr(0, at) + "zzzzzzzzzzzzzzzz" + m.substr(at + 16);
         }},
        {"a file outside the folder",
         [](const std::string& m, const std::string&) {
             return replaced(m, "\"file\":\"readme\"", "\"file\":\"../mod.big\"");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Unpacked u;
        const std::string path = u.folder + "/pixscope-manifest.json";
        const Bytes bytes = readfile(path);
        const std::string changed = c.change(std::string(bytes.begin(), bytes.end()), readmehex);
        writefile(path, Bytes(changed.begin(), changed.end()));
        auto r = u.pack();
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(u.folder), std::string::npos) << r.err;
        EXPECT_FALSE(u.wroteout());
    }
    Unpacked missing;
    fs::remove(missing.folder + "/list.c0/pixscope-manifest.json");
    auto r = missing.pack();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(missing.folder + "/list.c0/pixscope-manifest.json"), std::string::npos)
        << r.err;
}

TEST(Pack, AFolderThatHoldsItselfThroughALinkIsRefused) {
    Unpacked u;
    // The link needs the name list.c0 to be free. Afterwards that level leads back to the top
    // folder, which has a valid manifest listing list.c0 again, so following it would never end.
    fs::remove_all(u.folder + "/list.c0");
    fs::create_directory_symlink(u.folder, u.folder + "/list.c0");
    auto r = u.pack();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("holds itself"), std::string::npos) << r.err;
    EXPECT_FALSE(u.wroteout());
}

// A file of DIR that a symbolic link takes outside it is read only with -L; without it the
// link is an error naming it, and nothing is written. A link that stays inside is read.
TEST(Pack, FilesLinkedFromOutsideTheFolderAreReadOnlyWithL) {
    Unpacked u;
    TempDir outside;
    const std::string readme = u.folder + "/readme";
    const std::string copy = outside.file("readme", readfile(readme));
    fs::remove(readme);
    fs::create_symlink(copy, readme);
    auto r = u.pack();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pixtool: " + readme + ": a link to outside " + u.folder +
                         " (pack -L reads it)\n");
    EXPECT_FALSE(u.wroteout());
    r = u.pack("-L");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(u.out(), fixture::moddedtree());
    fs::remove(readme);
    fs::rename(copy, u.folder + "/readme.real");
    fs::create_symlink("readme.real", readme);
    fs::remove(u.dir.path + "/out.big");
    r = u.pack();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(u.out(), fixture::moddedtree());
    // Inside a nested folder, a file or the folder itself, once the folders around it were read.
    const std::string record = u.folder + "/car.shp/img1";
    const std::string away = outside.file("img1", readfile(record));
    fs::remove(record);
    fs::create_symlink(away, record);
    fs::remove(u.dir.path + "/out.big");
    r = u.pack();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pixtool: " + record + ": a link to outside " + u.folder +
                         " (pack -L reads it)\n");
    fs::remove(record);
    fs::rename(away, record);
    const std::string shp = u.folder + "/car.shp";
    fs::rename(shp, outside.path + "/car.shp");
    fs::create_symlink(outside.path + "/car.shp", shp);
    r = u.pack();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pixtool: " + shp + ": a link to outside " + u.folder +
                         " (pack -L reads it)\n");
    EXPECT_FALSE(u.wroteout());
    r = u.pack("-L");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(u.out(), fixture::moddedtree());
}

// An input file that changes while pack or replace reads it would give a container of bytes
// from before and after the change: it is an error naming the file, and nothing is written.
// The tracer holds a read of the file (the first, or the second: a picture is read once for
// its hash and again for its pixels) long enough for the change to land after the command
// noted the file's size and time.
TEST(Pack, AFileThatChangesWhileItIsReadIsNotPacked) {
    if (fixture::runcommand("strace -o /dev/null true").status != 0)
        GTEST_SKIP() << "no tracer here";
    Unpacked u;
    const std::string readme = u.folder + "/readme";
    const std::string with = u.dir.file("with.txt", Bytes(100, 'w'));
    // A picture of img1 in its own palette with its pixels the other way round.
    Bytes pixels = fixture::moddedimage1();
    std::reverse(pixels.begin(), pixels.end());
    const std::string png = u.folder + "/car.shp/img1.png";
    writefile(png, fixture::pngfile(4, 2, 3, pixels, ownplte()));
    struct Case {
        std::string words, changed;
        int read; // the read of the file that is held
    };
    const Case cases[] = {
        {"pack " + u.folder + " " + u.dir.path + "/out.big", readme, 1},
        {"replace --with " + with + " -o " + u.dir.path + "/out.big " + u.file + " readme", with,
         1},
        {"pack " + u.folder + " " + u.dir.path + "/out.big", png, 2},
    };
    for (const Case& c : cases) {
        const std::string held = "strace -f -o /dev/null -e trace=read -e inject=read:"
                                 "delay_enter=2000000:when=" + std::to_string(c.read) + " -P " +
                                 c.changed + " ";
        const std::string run = "(" + held + PIXTOOL_PATH + " " + c.words + " & sleep 0.7; " +
                                "echo more >> " + c.changed + "; wait $!)";
        const auto r = fixture::runcommand(run);
        EXPECT_EQ(r.status, 1) << c.words;
        EXPECT_NE(r.err.find("pixtool: " + c.changed + ": changed while it was read\n"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(u.wroteout()) << c.words;
    }
}

// A packed level keeps its stored bytes as .stored/level; a packed item of it named "level"
// keeps its own beside them under a name of their own, and both pack back.
TEST(Unpack, APackedItemNamedLevelInAPackedLevelKeepsItsStoredBytesApart) {
    TempDir dir;
    const Bytes inner = fixture::pack10fb(Bytes(300, 'i'));
    const Bytes file = fixture::pack10fb(fixture::bigf({{"level", inner}, {"b", {'y'}}}));
    const std::string path = dir.file("a.big", file);
    auto r = pixtool("unpack -d " + dir.path + "/a " + path);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readfile(dir.path + "/a/.stored/level"), file);
    EXPECT_EQ(readfile(dir.path + "/a/.stored/level~2"), inner);
    EXPECT_EQ(readfile(dir.path + "/a/level"), Bytes(300, 'i'));
    r = pixtool("pack " + dir.path + "/a " + dir.path + "/b.big");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readfile(dir.path + "/b.big"), file);
    EXPECT_EQ(r.out, "") << "the stored bytes of both were taken as they are";
}

// unpack into a missing or an empty folder completes or leaves the folder as it found it: a
// write that fails part way (a file size limit stands in for a full disk) takes back all it
// wrote, and a missing folder, built under a hidden name, never appears.
TEST(Unpack, AFailedUnpackLeavesTheFolderAsItFoundIt) {
    TempDir dir;
    const std::string file =
        dir.file("a.big", fixture::bigf({{"small", Bytes(10, 's')}, {"large", Bytes(9000, 'l')}}));
    const std::string empty = dir.folder("empty");
    for (const std::string& target : {dir.path + "/missing", empty}) {
        const auto r = fixture::runcommand("sh -c \"trap '' XFSZ; exec prlimit --fsize=4000 " +
                                           std::string(PIXTOOL_PATH) + " unpack -d " + target +
                                           " " + file + "\"");
        EXPECT_EQ(r.status, 1) << target;
        EXPECT_EQ(r.err, "pixtool: " + target + "/large: File too large\n") << target;
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"a.big", "empty"})) << target;
        EXPECT_TRUE(fs::is_empty(empty)) << target;
    }
    const auto r = pixtool("unpack -d " + dir.path + "/missing " + file);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readfile(dir.path + "/missing/large"), Bytes(9000, 'l'));
}

// What unpack writes, pack takes back: an item name longer than a file name may be (256
// bytes), and a level of more items than 65,536.
TEST(Pack, LongNamesAndLargeLevelsThatUnpackWritesPackBack) {
    struct Case {
        const char* what;
        std::vector<fixture::Item> items;
    };
    std::vector<fixture::Item> many;
    for (int i = 0; i < 65537; ++i)
        many.push_back({std::to_string(i), {}});
    const Case cases[] = {
        {"a name of 256 bytes", {{std::string(256, 'n'), {'x'}}, {"b", {'y'}}}},
        {"65,537 items", many},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const Bytes file = fixture::bigf(c.items);
        const std::string path = dir.file("a.big", file);
        auto r = pixtool("unpack -d " + dir.path + "/a " + path);
        ASSERT_EQ(r.status, 0) << c.what << r.err;
        r = pixtool("pack " + dir.path + "/a " + dir.path + "/b.big");
        EXPECT_EQ(r.status, 0) << c.what << r.err;
        EXPECT_EQ(readfile(dir.path + "/b.big"), file) << c.what;
    }
}

} // namespace

namespace {

// unpack expands the tree as it writes it, so a level too deep to enter is met after the
// files before it are written: it fails as it did when the tree was expanded first, naming the
// file and the item, and takes back what it wrote.
TEST(Unpack, ALevelTooDeepFailsAfterFilesAreWrittenAndTakesThemBack) {
    TempDir dir;
    Bytes nested = fixture::bigf({{"bottom", {'z'}}});
    for (int i = 0; i < 40; ++i)
        nested = fixture::bigf({{"n" + std::to_string(i), nested}});
    const std::string file =
        dir.file("a.big", fixture::bigf({{"first", Bytes(100, 'f')}, {"deep", nested}}));
    const std::string empty = dir.folder("empty");
    for (const std::string& target : {dir.path + "/missing", empty}) {
        const auto r = pixtool("unpack -d " + target + " " + file);
        EXPECT_EQ(r.status, 1) << target;
        EXPECT_EQ(r.err.rfind("pixtool: " + file + ": '", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("' lies deeper than "), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir.path + "/missing")) << target;
        EXPECT_TRUE(fs::is_empty(empty)) << target;
    }
}

} // namespace
