// Tests of pixtool samples: the tree it writes is read back with the tool's own list, cat and
// png commands, the way a user would explore it in the viewer.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/builders.h"
#include "tests/support/builders_images.h"
#include "tests/tools/toolfixture.h"

namespace {

using fixture::Bytes;
using fixture::TempDir;
using toolfixture::pixtool;

std::string shellword(const std::string& word) {
    std::string q = "'";
    for (char c : word)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// One line of pixtool list, with the items that lead to it.
struct Listed {
    std::vector<std::string> at; // the items entered to reach its list, outermost first
    std::string name, tag, flags;
    int kind = 0;
    long size = 0;
    int width = 0, height = 0;
    int depth() const { return (int)at.size(); }
    bool packed() const { return flags.find('p') != std::string::npos; }
    bool enterable() const { return flags.find('o') != std::string::npos || size == -1; }
};

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        out.push_back(field);
    return out;
}

// The tree's root, then the items, as words of a command line.
std::string words(const std::string& root, const std::vector<std::string>& at,
                  const std::string& last = "") {
    std::string w = shellword(root);
    for (const std::string& item : at)
        w += " " + shellword(item);
    if (!last.empty()) w += " " + shellword(last);
    return w;
}

// Every entry reachable from root, entering every directory and container; bounded in depth
// and in count so that a tree that lists itself cannot keep the test going.
std::vector<Listed> listall(const std::string& root) {
    constexpr int deepest = 10;
    constexpr size_t most = 1000;
    std::vector<Listed> all;
    std::vector<std::vector<std::string>> pending = {{}};
    while (!pending.empty() && all.size() < most) {
        const std::vector<std::string> at = pending.back();
        pending.pop_back();
        auto r = pixtool("list " + words(root, at));
        EXPECT_EQ(r.status, 0) << words(root, at) << ": " << r.err;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            const std::vector<std::string> f = fields(line);
            if (f.size() != 8) {
                ADD_FAILURE() << "not a list line: " << line;
                continue;
            }
            Listed e{at,
                     f[0],
                     f[1],
                     f[2],
                     std::stoi(f[3]),
                     std::stol(f[5]),
                     std::stoi(f[6]),
                     std::stoi(f[7])};
            all.push_back(e);
            if (e.enterable() && e.depth() < deepest) {
                std::vector<std::string> inner = at;
                inner.push_back(e.name);
                pending.push_back(inner);
            }
        }
    }
    return all;
}

// The tree is written once for all the tests.
class Samples : public ::testing::Test {
  protected:
    static TempDir* dir;
    static std::string root;
    static fixture::CommandResult written;
    static std::vector<Listed> entries;

    static void SetUpTestSuite() {
        dir = new TempDir;
        root = dir->path + "/samples";
        written = pixtool("samples " + shellword(root));
        entries = listall(root);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    static Bytes cat(const Listed& e) {
        const std::string out = pixtool("cat " + words(root, e.at, e.name)).out;
        return Bytes(out.begin(), out.end());
    }
    static const Listed* find(const std::vector<std::string>& at, const std::string& name) {
        for (const Listed& e : entries)
            if (e.at == at && e.name == name) return &e;
        return nullptr;
    }
    // The entries that lead to e, outermost first.
    static std::vector<const Listed*> way(const Listed& e) {
        std::vector<const Listed*> out;
        for (size_t i = 0; i < e.at.size(); ++i)
            out.push_back(find({e.at.begin(), e.at.begin() + (long)i}, e.at[i]));
        return out;
    }
    // A file on disk rather than an item inside a file: only directories lead to it.
    static bool ondisk(const Listed& e) {
        for (const Listed* level : way(e))
            if (level->size != -1) return false;
        return true;
    }
};

TempDir* Samples::dir = nullptr;
std::string Samples::root;
fixture::CommandResult Samples::written;
std::vector<Listed> Samples::entries;

std::map<std::string, Bytes> filesunder(const std::string& root) {
    std::map<std::string, Bytes> files;
    for (const auto& f : std::filesystem::recursive_directory_iterator(root))
        if (f.is_regular_file()) files[f.path().string()] = fixture::readfile(f.path().string());
    return files;
}

TEST_F(Samples, WritesASmallTreeTheSameEveryTimeAndNamesEachFile) {
    ASSERT_EQ(written.status, 0) << written.err;
    const std::map<std::string, Bytes> files = filesunder(root);
    std::set<std::string> printed;
    std::istringstream lines(written.out);
    for (std::string line; std::getline(lines, line);)
        printed.insert(line);
    std::set<std::string> ondisk;
    size_t total = 0;
    for (const auto& [path, bytes] : files) {
        ondisk.insert(path);
        total += bytes.size();
    }
    EXPECT_EQ(printed, ondisk);
    EXPECT_LT(total, 400u * 1024);
    // Palette files sit in the tree's own folder, where the viewer started there finds them.
    int palettefiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        palettefiles += entry.path().extension() == ".PAL";
    EXPECT_GE(palettefiles, 2);

    const std::string again = dir->path + "/again";
    ASSERT_EQ(pixtool("samples " + shellword(again)).status, 0);
    const std::map<std::string, Bytes> second = filesunder(again);
    ASSERT_EQ(second.size(), files.size());
    for (const auto& [path, bytes] : files)
        EXPECT_EQ(second.at(again + path.substr(root.size())), bytes) << path;
}

TEST_F(Samples, ListWalksIntoEveryKindOfContainer) {
    std::set<std::string> outertags, innertags;
    int deepestpacking = 0;
    for (const Listed& e : entries) {
        (ondisk(e) ? outertags : innertags).insert(e.tag);
        if (e.kind == 0) continue;
        int packings = 0; // compressed levels on the way to this image
        for (const Listed* level : way(e))
            packings += level->packed();
        deepestpacking = std::max(deepestpacking, packings);
    }
    for (const char* tag : {"BIGF", "C0FB", "ORIP", ".QPP", "10FB", "30FB", "46FB"})
        EXPECT_TRUE(outertags.count(tag)) << tag << " as a file";
    for (const char* tag : {"BIGF", "10FB", "30FB", "46FB", "GIMX", "FACE", "WRAP", "SPIT"})
        EXPECT_TRUE(innertags.count(tag)) << tag << " as an item";
    EXPECT_GE(deepestpacking, 3);
    // Only game data is listed: the palette files are not.
    for (const Listed& e : entries)
        EXPECT_EQ(e.name.find(".PAL"), std::string::npos);

    // A .ppv list stored packed in an archive, entered through the stream.
    const Listed* ppvitem = nullptr;
    for (const Listed& e : entries)
        if (e.depth() >= 2 && e.kind == 6 && e.at.back().ends_with(".ppv") &&
            way(e).back()->packed())
            ppvitem = &e;
    EXPECT_NE(ppvitem, nullptr);
    // An ORIP file lists its whole-file entry and its names.
    int wholefile = 0, oripnames = 0;
    for (const Listed& e : entries)
        if (e.tag == "ORIP" && e.depth() == 1)
            ++(e.flags.find('w') != std::string::npos ? wholefile : oripnames);
    EXPECT_EQ(wholefile, 1);
    EXPECT_GT(oripnames, 0);
}

// The palette record codes of the tree: palette items, attached records and palette files.
std::set<int> palettecodes(const std::vector<std::pair<Listed, Bytes>>& records) {
    std::set<int> codes;
    for (const auto& [e, bytes] : records) {
        if (bytes.size() < 16) continue;
        if (e.name[0] == '!') codes.insert(bytes[0]);
        const uint32_t attached = bytes[1] | bytes[2] << 8 | bytes[3] << 16;
        if (e.kind == 1 && attached && !(bytes[3] & 0x80) && attached < bytes.size())
            codes.insert(bytes[attached]);
    }
    return codes;
}

TEST_F(Samples, HoldsEveryImageCodingAndPaletteCoding) {
    std::vector<std::pair<Listed, Bytes>> records;
    for (const Listed& e : entries)
        if (e.kind != 0 || e.name[0] == '!') records.push_back({e, cat(e)});
    std::set<int> imagecodes, kinds;
    bool packedpixels = false, plainfb = false;
    for (const auto& [e, bytes] : records) {
        if (e.kind == 0) continue;
        kinds.insert(e.kind);
        ASSERT_GE(bytes.size(), 16u) << e.name;
        if (e.kind != 1) continue;
        imagecodes.insert(bytes[0]);
        if (bytes[0] == 0xFB)
            (bytes.size() > 17 && bytes[17] == 0xFB ? packedpixels : plainfb) = true;
    }
    EXPECT_EQ(imagecodes, (std::set<int>{0x41, 0x78, 0x7B, 0x7D, 0xFB}));
    EXPECT_TRUE(packedpixels);
    EXPECT_TRUE(plainfb);
    EXPECT_TRUE(kinds.count(3)) << "run-length pixels with the full header";
    EXPECT_TRUE(kinds.count(6)) << "run-length pixels with the short header";

    std::set<int> codes = palettecodes(records);
    for (const auto& f : std::filesystem::directory_iterator(root))
        if (f.path().extension() == ".PAL")
            codes.insert(fixture::readfile(f.path().string()).at(0));
    EXPECT_EQ(codes,
              (std::set<int>{0x22, 0x23, 0x24, 0x29, 0x2A, 0x2D, 0x2E, 0x40, 0x7C, 0xC0, 0xFF}));
}

TEST_F(Samples, EveryImageItemDecodes) {
    TempDir out;
    int images = 0;
    for (const Listed& e : entries) {
        if (e.kind == 0) continue;
        const std::string png = out.path + "/" + std::to_string(images++) + ".png";
        auto r = pixtool("png " + words(root, e.at, e.name) + " -o " + shellword(png));
        const std::string where = words(root, e.at, e.name);
        ASSERT_EQ(r.status, 0) << where << ": " << r.err;
        const fixture::PngFile file = fixture::readpng(png);
        ASSERT_TRUE(file.ok) << where;
        if (e.kind & 4) continue; // short-header items show no size in the list
        EXPECT_EQ(file.width, (uint32_t)e.width) << where;
        EXPECT_EQ(file.height, (uint32_t)e.height) << where;
    }
    EXPECT_GT(images, 0);
}

TEST_F(Samples, PaletteSwatchesLookTheSameInEveryCoding) {
    // The swatches of one picture under eleven codings of one palette differ from the 8-bit
    // coding only by the low bits a coding drops: at most 7 per channel for the 5-bit codings.
    TempDir out;
    std::map<std::string, Bytes> rgba;
    for (const Listed& e : entries) {
        if (e.depth() != 1 || e.at[0] != "palettes.shp" || e.kind == 0) continue;
        const std::string png = out.path + "/" + e.name + ".png";
        ASSERT_EQ(pixtool("png " + words(root, e.at, e.name) + " -o " + shellword(png)).status, 0);
        rgba[e.name] = fixture::pngrgba(fixture::readpng(png));
    }
    ASSERT_EQ(rgba.size(), 11u);
    const Bytes& exact = rgba.at("p_24");  // the 8-bit coding keeps every bit
    std::set<std::pair<int, int>> colours; // a swatch shows many colours, not one
    for (size_t i = 0; i + 2 < exact.size(); i += 4)
        colours.insert({exact[i] << 8 | exact[i + 1], exact[i + 2]});
    EXPECT_GT(colours.size(), 200u);
    for (const auto& [name, other] : rgba) {
        ASSERT_EQ(other.size(), exact.size()) << name;
        int lowest = 0, highest = 0; // of exact minus other, over the colour channels
        for (size_t i = 0; i < other.size(); ++i) {
            if (i % 4 == 3) continue;
            lowest = std::min(lowest, exact[i] - other[i]);
            highest = std::max(highest, exact[i] - other[i]);
        }
        EXPECT_EQ(lowest, 0) << name;
        EXPECT_LE(highest, 7) << name;
    }
}

} // namespace
