#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "codecs/decode30fb.h"
#include "codecs/encode30fb.h"
#include "tests/support/builders.h"
#include "tests/support/builders_codecs.h"
#include "tests/support/builders_containers.h"
#include "tests/tools/toolfixture.h"

namespace {

using fixture::Bytes;
using fixture::TempDir;
using toolfixture::image32;
using toolfixture::pixtool;

TEST(Pixtool, ListsADirectoryWithTabSeparatedFields) {
    TempDir dir;
    dir.folder("sub");
    // The stream takes 11 bytes on disk, the size shown in the listing below. The subfolder has an
    // empty type there and -1 for its size.
    dir.file("a.10fb", Bytes{0x10, 0xFB, 0, 0, 6, 0x03, 0x02, 'a', 'b', 'c', 0xFC});
    auto r = pixtool("list " + dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "a.10fb\t10FB\top\t0\t0\t11\t0\t0\nsub\t\t-\t0\t0\t-1\t0\t0\n");
}

TEST(Pixtool, CatWritesAFilesUnpackedBytes) {
    TempDir dir;
    std::string path =
        dir.file("a.10fb", Bytes{0x10, 0xFB, 0, 0, 6, 0x03, 0x02, 'a', 'b', 'c', 0xFC});
    // Six letters come out although the file stores only three, so the bytes must have been
    // unpacked and not just copied.
    auto r = pixtool("cat " + path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "abcabc");
}

// A 30 FB stream goes out in pieces, with the bytes the data source would unpack: whole, cut
// short (the decoded part, then zeros up to the header's size), with an early end code, as a
// file and as an item of a packed container (whose parent is in memory) or of a container on
// disk (read whole instead). Outputs span several pieces and end inside one.
TEST(Pixtool, CatOfA30fbStreamWritesWhatTheDataSourceUnpacks) {
    TempDir dir;
    Bytes data;
    for (uint32_t i = 0; data.size() < 700000; ++i) {
        const char* words[] = {"track ", "lap ", "the ", "        ", "\n"};
        for (const char* c = words[(i * 7 + i / 13) % 5]; *c; ++c)
            data.push_back((uint8_t)*c);
    }
    const Bytes whole = encode30fb(data.data(), data.size());
    Bytes cut(whole.begin(), whole.begin() + (long)whole.size() / 2);
    Bytes early = encode30fb(data.data(), 300001);
    early[2] = whole[2], early[3] = whole[3], early[4] = whole[4]; // says 700,000 bytes or so
    // What the data source makes of a stream: a zero-filled block of n + 32 bytes, n taken.
    auto unpacked = [](const Bytes& s) {
        const size_t n = fixture::declaredsize(s);
        Bytes block(n + 32, 0);
        decode30fb(s.data(), s.size(), block.data(), block.size());
        block.resize(n);
        return std::string(block.begin(), block.end());
    };
    ASSERT_EQ(unpacked(whole), std::string(data.begin(), data.end()));
    struct Case {
        const char* name;
        Bytes stream;
    };
    const Case cases[] = {{"whole", whole}, {"cut", cut}, {"early end", early}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = unpacked(c.stream);
        const std::string file = dir.file(std::string(c.name) + ".30fb", c.stream);
        auto r = pixtool("cat '" + file + "'");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out == expected) << r.out.size() << " bytes against " << expected.size();
        const Bytes big = fixture::bigf({{"S", c.stream}});
        for (const std::string& container :
             {dir.file(std::string(c.name) + ".big", big),
              dir.file(std::string(c.name) + ".big.10fb", fixture::pack10fb(big))}) {
            r = pixtool("cat '" + container + "' S");
            EXPECT_EQ(r.status, 0) << container << ": " << r.err;
            EXPECT_TRUE(r.out == expected) << container;
        }
    }
    const auto r = fixture::runcommand("sh -c '" + std::string(PIXTOOL_PATH) + " cat " + dir.path +
                                       "/whole.30fb >/dev/full'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pixtool: standard output: No space left on device\n");
}

// pixtool sees every entry of a folder or container, however many more than the viewer's
// 2998 there are, and finds each by name.
TEST(Pixtool, ListsAndFindsEveryEntryOfLargeFoldersAndContainers) {
    TempDir dir;
    // The names run from d1000 to d3999, all of one width, so they sort by number and zzz.big
    // comes last of the 3001 entries.
    for (int i = 0; i < 3000; ++i)
        dir.folder("d" + std::to_string(1000 + i));
    std::vector<fixture::Item> items;
    for (int i = 0; i < 3100; ++i)
        items.push_back({"item" + std::to_string(i), {(uint8_t)(i % 256)}});
    dir.file("zzz.big", fixture::bigf(items));
    auto r = pixtool("list " + dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3001);
    // The search starts before the final newline and finds the one that ends the line before; the
    // eight characters after it open the last line.
    EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1, 8), "zzz.big\t");
    r = pixtool("list " + dir.path + "/zzz.big");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3100);
    // The words lead from the folder into the container and on to its item. Item 3099 holds the
    // byte 27, because 3099 is 12 times 256 plus 27.
    r = pixtool("cat " + dir.path + " zzz.big item3099");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string(1, (char)(3099 % 256)));
}

// Output that cannot be written is a failure of every command that writes it, told once.
TEST(Pixtool, StandardOutputThatCannotBeWrittenIsAFailure) {
    TempDir dir;
    const std::string big = dir.file("a.big", fixture::bigf({{"X", {'x'}}}));
    // The commands run in this order in one folder, so what samples and export leave there does
    // not matter to the earlier ones.
    const std::string words[] = {
        "list " + dir.path,
        "list --json " + dir.path,
        "cat " + big + " X",
        "info " + big,
        "export " + big + " -d " + dir.path + "/out --raw",
        "samples " + dir.path + "/s",
        "help",
        "--help",
        "--version",
    };
    for (const std::string& w : words) {
        // The inner shell points the command's output at /dev/full; the runner keeps its errors.
        const auto r =
            fixture::runcommand("sh -c '" + std::string(PIXTOOL_PATH) + " " + w + " >/dev/full'");
        EXPECT_EQ(r.status, 1) << w;
        // Comparing the whole text also proves that the message comes only once.
        EXPECT_EQ(r.err, "pixtool: standard output: No space left on device\n") << w;
    }
    // The tree export says the same after its summary, on one thread or several.
    for (const char* threads : {"1", "3"}) {
        // Each run gets its own folder, so the second does not meet the files of the first.
        const std::string out = dir.path + "/tree" + threads;
        const auto r =
            fixture::runcommand("sh -c '" + std::string(PIXTOOL_PATH) + " export --tree --raw -j " +
                                threads + " " + big + " -d " + out + " >/dev/full'");
        EXPECT_EQ(r.status, 1) << threads;
        // The export itself succeeds, with one file for the archive's single item, and still the
        // exit code is 1 because its output was lost.
        EXPECT_EQ(r.err, "1 files written, 0 failed, in " + out +
                             "\npixtool: standard output: No space left on device\n")
            << threads;
    }
}

// Writes that hit a file size limit (RLIMIT_FSIZE through the shell's ulimit, in 512-byte
// blocks here) fail whole: the command says why and exits 1, the file it would have replaced
// keeps its bytes, and no temporary is left in the folder.
TEST(Pixtool, WritesCutShortByAFileSizeLimitLeaveNothingBehind) {
    TempDir dir;
    // The limit below is 64 blocks of 512 bytes, or 32768 bytes. These 200000 bytes of noise
    // hardly compress, so they exceed it packed as well as raw.
    Bytes noise(200000);
    // The fixed seed gives the same bytes on each run, and the unsigned arithmetic wraps in a
    // defined way.
    uint32_t seed = 7;
    for (uint8_t& b : noise)
        b = (uint8_t)((seed = seed * 1103515245u + 12345u) >> 24);
    const std::string in = dir.file("in.bin", noise);
    const std::string big = dir.file(
        "a.big",
        fixture::bigf({{"X.SHP", fixture::shp("GIMX", {{"A0", image32()}})}, {"N", noise}}));
    const Bytes old = {'o', 'l', 'd'};
    const std::string out = dir.file("out", old);
    const std::string words[] = {
        "pack10fb " + in + " " + out,
        "samples " + dir.path + "/s",
        "export " + big + " -d " + dir.path + " --raw",
    };
    for (const std::string& w : words) {
        // Going over the limit raises SIGXFSZ, which by default ends the process. Exit code 1 with
        // a message therefore shows that the tool lived on to see the failed write.
        const auto r = fixture::runcommand("sh -c 'ulimit -f 64; " + std::string(PIXTOOL_PATH) +
                                           " " + w + "'");
        EXPECT_EQ(r.status, 1) << w;
        EXPECT_NE(r.err.find("File too large"), std::string::npos) << w << ": " << r.err;
        EXPECT_EQ(fixture::readfile(out), old) << w;
        // A leading dot is what marks a temporary here. The walk goes into subfolders, so the
        // folder of samples is searched too.
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path))
            EXPECT_NE(e.path().filename().string()[0], '.') << w << ": " << e.path();
    }
}

// pack10fb reads IN whole before it writes, so OUT may be IN itself: the file becomes the
// stream, and cat gives the old bytes back.
TEST(Pixtool, PackMayReplaceItsInput) {
    TempDir dir;
    const Bytes text = {'s', 'a', 'm', 'e', ' ', 's', 'a', 'm', 'e', ' ', 's', 'a', 'm', 'e'};
    const std::string path = dir.file("t.10fb", text);
    auto r = pixtool("pack10fb " + path + " " + path);
    EXPECT_EQ(r.status, 0) << r.err;
    // Had the tool opened the output before reading, the input would have been emptied. The first
    // byte shows that the file is now a packed stream.
    EXPECT_EQ(fixture::readfile(path)[0], 0x10);
    r = pixtool("cat " + path);
    EXPECT_EQ(r.out, std::string(text.begin(), text.end()));
}

// A path longer than an entry's 127 characters is refused, never cut to another file's name.
TEST(Pixtool, PathsTooLongAreRefused) {
    TempDir dir;
    std::string deep = dir.path;
    // Each turn adds 11 characters, and the loop stops at 120 or more. The file name then gets ten
    // letters, so the whole path has at least 131 characters.
    while (deep.size() < 120)
        deep += "/abcdefghij";
    std::filesystem::create_directories(deep);
    const std::string file =
        deep + "/" + std::string(130 - std::min<size_t>(deep.size(), 120), 'f');
    // The file really exists and is a valid archive, so only its length can be the reason for the
    // refusal.
    fixture::writefile(file, fixture::bigf({{"X", {'x'}}}));
    ASSERT_GT(file.size(), 127u);
    for (const std::string& w :
         {"list " + file, "cat " + file + " X", "export " + file + " -d " + dir.path + "/o"}) {
        const auto r = pixtool(w);
        EXPECT_EQ(r.status, 1) << w;
        EXPECT_EQ(r.err, "pixtool: " + file + ": path too long\n") << w;
    }
}

TEST(Pixtool, ErrorsAreOneLineOnStandardErrorWithExitCodeOne) {
    TempDir dir;
    dir.folder("sub");
    // This is a packed file whose content is no container: list can read it but finds nothing to
    // open.
    std::string junk = dir.file("junk.10fb", Bytes{0x10, 0xFB, 0, 0, 2, 0xFD, 'h', 'i'});
    struct Case {
        std::string words;
        std::string message;
    } cases[] = {
        {"list " + dir.path + "/missing", dir.path + "/missing: No such file or directory"},
        {"list " + dir.path + " nothing", "no such item 'nothing'"},
        {"list " + junk, "'junk.10fb' is no container"},
        {"cat " + dir.path, "a directory has no bytes"},
        {"pack10fb " + dir.path + "/missing " + dir.path + "/out",
         dir.path + "/missing: No such file or directory"},
    };
    for (const Case& c : cases) {
        auto r = pixtool(c.words);
        EXPECT_EQ(r.status, 1) << c.words;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.words << ": " << r.err;
        // The first newline must be the last character, which makes the message one line. For an
        // empty text both sides would be equal too, but the check before this one rules that out.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.words;
    }
}

TEST(Pixtool, UsageErrorsExitTwoWithTheMessageAndTheUsageLine) {
    TempDir dir;
    // The message must open the output, while the usage line may follow anywhere after it. The
    // unknown command's message is given without its line end, so more may follow on that line.
    struct Case {
        std::string words;
        std::string message;
        std::string usage;
    } cases[] = {
        {"list " + dir.path + " --bogus", "pixtool: unknown option '--bogus'\n",
         "usage: pixtool list "},
        {"png " + dir.path + " -o", "pixtool: option '-o' needs a value\n", "usage: pixtool png "},
        {"png " + dir.path, "pixtool: missing -o OUT\n", "usage: pixtool png "},
        {"export -d out", "pixtool: missing PATH\n", "usage: pixtool export "},
        {"export " + dir.path + " -d", "pixtool: option '-d' needs a value\n",
         "usage: pixtool export "},
        {"cat", "pixtool: missing PATH\n", "usage: pixtool cat "},
        {"pack10fb a", "pixtool: missing IN or OUT\n", "usage: pixtool pack10fb "},
        {"frobnicate", "pixtool: unknown command 'frobnicate'", ""},
        {"--bogus", "pixtool: unknown option '--bogus'\n", "usage: pixtool COMMAND"},
    };
    for (const Case& c : cases) {
        auto r = pixtool(c.words);
        EXPECT_EQ(r.status, 2) << c.words;
        // Searching backwards from position 0 can only match at the very start.
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.words << ": " << r.err;
        EXPECT_NE(r.err.find(c.usage), std::string::npos) << c.words << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.words;
    }
}

// The commands are the ones the overview lists, so a command added later is checked too.
TEST(Pixtool, EveryCommandHasHelpOnStandardOutputAndUsageLinesFitEightyColumns) {
    auto all = pixtool("help");
    ASSERT_EQ(all.status, 0);
    // Help is put in by hand, so it is checked whether or not the list names it.
    std::vector<std::string> commands = {"help"};
    const size_t listed = all.out.find("commands:\n");
    ASSERT_NE(listed, std::string::npos) << all.out;
    // The 10 skips "commands:\n". Each command line is indented by two blanks, and the first line
    // that is not ends the loop.
    for (size_t at = listed + 10; all.out.compare(at, 2, "  ") == 0;) {
        const size_t end = all.out.find('\n', at);
        const std::string line = all.out.substr(at + 2, end - at - 2);
        commands.push_back(line.substr(0, line.find(' ')));
        at = end + 1;
    }
    // Guards the parsing above: if the layout of the list changed, the loop could find next to
    // nothing and the checks below would pass unnoticed.
    EXPECT_GE(commands.size(), 15u) << all.out;
    for (const std::string& command : commands) {
        // Both ways of asking must print the same text, so only one of them needs its contents
        // checked.
        auto asked = pixtool("help " + command);
        auto option = pixtool(command + " --help");
        EXPECT_EQ(asked.status, 0) << command;
        EXPECT_EQ(option.status, 0) << command;
        EXPECT_EQ(asked.out, option.out) << command;
        EXPECT_EQ(asked.out.rfind(std::string("usage: pixtool ") + command, 0), 0u) << asked.out;
        const std::string usage = asked.out.substr(0, asked.out.find('\n'));
        EXPECT_LE(usage.size(), 80u) << usage;
    }
    // The overview has to keep to the 80 columns in all of its lines, not just in the usage line.
    size_t start = 0;
    while (start < all.out.size()) {
        const size_t end = all.out.find('\n', start);
        EXPECT_LE(end - start, 80u) << all.out.substr(start, end - start);
        start = end + 1;
    }
}

TEST(Pixtool, VersionComesFromTheBuild) {
    auto r = pixtool("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "pixtool (PIXSCOPE) 0.32\n");
}

TEST(Pixtool, HelpListsTheCommands) {
    auto r = pixtool("--help");
    EXPECT_EQ(r.status, 0);
    // A sample is enough, since the test of every command's help reads the full list.
    for (const char* command : {"list", "cat", "pack10fb"})
        EXPECT_NE(r.out.find(command), std::string::npos) << command;
}

// A path that names a pipe or a device is refused at once by every command that reads it,
// with the same words; a pipe with no writer would otherwise keep a command waiting for ever.
// Only "-" reads a pipe. The runner's timeout turns a wait into a failure of its own.
TEST(Pixtool, PipesAndDevicesNamedByPathAreRefusedAtOnce) {
    TempDir dir;
    const std::string fifo = dir.path + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string big = dir.file("a.big", fixture::bigf({{"X", image32()}}));
    const std::string shp = dir.file("a.shp", fixture::shp("GIMX", {{"A0", image32()}}));
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        const std::string words[] = {
            "list " + path,
            "cat " + path,
            "info " + path,
            "png -o " + dir.path + "/o.png " + path,
            "png --palette " + path + " -o " + dir.path + "/o.png " + shp + " A0",
            "export -d " + dir.path + "/e " + path,
            "export --tree -d " + dir.path + "/t " + path,
            "unpack -d " + dir.path + "/u " + path,
            "sheet -o " + dir.path + "/s.png " + path,
            "replace --with " + path + " -o " + dir.path + "/r.big " + big + " X",
            "replace --with " + big + " -o " + dir.path + "/r.big " + path + " X",
            "play " + path,
            "pack10fb " + path + " " + dir.path + "/p",
            "pack30fb " + path + " " + dir.path + "/p",
            "pack46fb " + path + " " + dir.path + "/p",
        };
        for (const std::string& w : words) {
            const auto r = fixture::runcommand("timeout 20 " + std::string(PIXTOOL_PATH) + " " + w);
            EXPECT_EQ(r.status, 1) << w << ": " << r.err;
            EXPECT_NE(
                r.err.find(path + (w.rfind("play", 0) == 0 ? "': " : ": ") + "not a regular file"),
                std::string::npos)
                << w << ": " << r.err;
        }
    }
}

} // namespace
