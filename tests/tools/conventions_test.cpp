// pixtool as scripts use it: standard streams, items addressed whatever their names hold,
// JSON output that parses for any input, and info.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/nametext.h"
#include "tests/support/builders.h"
#include "tests/support/builders_containers.h"
#include "tests/support/builders_images.h"
#include "tests/support/builders_tree.h"
#include "tests/tools/toolfixture.h"

namespace {

using fixture::Bytes;
using fixture::runcommand;
using fixture::shp;
using fixture::shprecord;
using fixture::TempDir;
using toolfixture::pixtool;

const std::string tool = PIXTOOL_PATH;

// Runs pixtool with standard input read from file (the capture's own </dev/null comes after).
fixture::CommandResult piped(const std::string& words, const std::string& file) {
    // The redirection inside the braces is the one nearest the tool, so it wins over one added to
    // the whole group. The words and the path reach the shell unquoted, so a caller must quote
    // what the shell would change.
    return runcommand("{ " + tool + " " + words + " <" + file + "; }");
}

// Runs the words with standard input and output on a terminal of their own.
fixture::CommandResult onterminal(const std::string& words) {
    // With -e, script passes on the tool's exit status, and -q keeps its own messages out. The
    // terminal carries standard error as well, so callers look for messages in out, with "\r\n"
    // line ends. The words sit inside single quotes and must not hold any.
    return runcommand("script -qec '" + tool + " " + words + "' /dev/null");
}

// The JSON text parsed by an independent parser; prints what expression gives of it (d).
fixture::CommandResult jsonquery(const TempDir& dir, const std::string& json,
                                 const std::string& expression) {
    const std::string file = dir.file("query.json", Bytes(json.begin(), json.end()));
    // The expression is pasted in as Python source, so results print the Python way: null as None,
    // true as True. Text that is not JSON makes the load raise, which shows as a failing status
    // and a trace in err.
    const std::string script =
        "import json, sys\nd = json.load(open(sys.argv[1]))\nprint(" + expression + ")\n";
    const std::string program = dir.file("query.py", Bytes(script.begin(), script.end()));
    return runcommand("python3 " + program + " " + file);
}

// Names that hold every byte from 1 to 255 between them, 51 bytes each, with a few
// hand-picked troublemakers in front.
std::vector<fixture::Item> everybytenames() {
    std::vector<fixture::Item> items = {{"tab\there", {'1'}},   {"new\nline", {'2'}},
                                        {"back\\slash", {'3'}}, {"ctl\x01\x7f", {'4'}},
                                        {"caf\xe9", {'5'}},     {"caf\xc3\xa9", {'6'}}};
    // The starts are 1, 52, 103, 154 and 205, so the last name ends exactly at 255 and no byte
    // comes twice. Zero is left out. With the six names above, this makes eleven items.
    for (int start = 1; start < 256; start += 51) {
        std::string name;
        for (int b = start; b < start + 51 && b < 256; ++b)
            name += (char)b;
        items.push_back({name, {(uint8_t)start}});
    }
    return items;
}

TEST(PixtoolStreams, DashReadsStandardInputAndNameDecidesTheType) {
    TempDir dir;
    const Bytes list = fixture::qpp({{"ab", fixture::qpprecord(4, 1, {1, 2, 3, 4})}});
    const std::string file = dir.file("sprites.qpp", list);
    // The same bytes under a name without an extension, so that only --name can tell the tool what
    // they are.
    const std::string unnamed = dir.file("data", list);
    auto ondisk = pixtool("list " + file);
    ASSERT_EQ(ondisk.status, 0) << ondisk.err;
    auto named = piped("list - --name sprites.qpp", unnamed);
    EXPECT_EQ(named.status, 0) << named.err;
    // Compared with the listing of the real file, so the test does not depend on the list's
    // format.
    EXPECT_EQ(named.out, ondisk.out);
    auto bare = piped("list -", unnamed);
    EXPECT_EQ(bare.status, 1);
    EXPECT_EQ(bare.err, "pixtool: '-' is no container\n");

    const std::string packed = dir.file("a.10fb", fixture::pack10fb({'a', 'b', 'c', 'a', 'b'}));
    auto cat = piped("cat -", packed);
    EXPECT_EQ(cat.status, 0) << cat.err;
    EXPECT_EQ(cat.out, "abcab");
    auto item = piped("cat --name=sprites.qpp - ab", unnamed);
    EXPECT_EQ(item.status, 0) << item.err;
    // cat gives the whole record of the item: 16 bytes of header and the four pixels.
    EXPECT_EQ(item.out.size(), 16u + 4u);
}

TEST(PixtoolStreams, NothingOnStandardInputAndATerminalAreRefused) {
    TempDir dir;
    const std::string empty = dir.file("empty", {});
    // Each command that reads a stream must give the same message, whatever it would do with the
    // data.
    for (const char* words : {"list -", "cat -", "info -", "png - -o x.png"}) {
        auto r = piped(words, empty);
        EXPECT_EQ(r.status, 1) << words;
        EXPECT_EQ(r.err, "pixtool: -: nothing on standard input\n") << words;
    }
    auto r = onterminal("list -");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("pixtool: -: standard input is a terminal"), std::string::npos) << r.out;
#if !ASAN_BUILD // the sanitizer's shadow memory needs more than the limit allows
    // A stream without end under a memory limit is a message, not an abort.
    auto endless = fixture::runcommand("sh -c 'ulimit -v 400000; " + std::string(PIXTOOL_PATH) +
                                       " list - </dev/zero'");
    // The limit is set in an sh of its own, so it binds the tool but not the test program. A
    // status of 1 means that the tool ended by itself; an abort would show as another status.
    EXPECT_EQ(endless.status, 1);
    EXPECT_EQ(endless.err, "pixtool: -: Cannot allocate memory\n");
#endif
}

TEST(PixtoolStreams, BinaryGoesToStandardOutputButNeverToATerminal) {
    TempDir dir;
    const std::string path = dir.file(
        "art.shp", shp("GIMX", {{"img", shprecord(0x7B, 2, 1, {1, 2})}, {"txt", {'h', 'i'}}}));
    // The picture written to a file is the reference for the one sent to standard output below.
    auto tofile = pixtool("png " + path + " img -o " + dir.path + "/img.png");
    ASSERT_EQ(tofile.status, 0) << tofile.err;
    auto out = pixtool("png " + path + " img -o -");
    EXPECT_EQ(out.status, 0) << out.err;
    const Bytes written = fixture::readfile(dir.path + "/img.png");
    EXPECT_EQ(out.out, std::string(written.begin(), written.end()));
    auto pcx = pixtool("png " + path + " img --pcx -o-");
    EXPECT_EQ(pcx.status, 0) << pcx.err;
    // A PCX file starts with the byte 0x0A. If out were empty, index 0 would read the string's
    // closing zero and the check would fail cleanly.
    EXPECT_EQ((uint8_t)pcx.out[0], 0x0A);
    // A refusal names standard output, not "-".
    const std::string deep = dir.file("deep.shp", shp("GIMX", {{"img", toolfixture::image32()}}));
    auto refused = pixtool("png " + deep + " img --pcx -o -");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "pixtool: standard output: Only PNG supports 24 bit images\n");
    // Nothing may come out before the refusal, or a program reading the pipe would take the start
    // of a picture for a result.
    EXPECT_EQ(refused.out, "");

    for (const std::string& words : {"cat " + path + " txt", "png " + path + " img -o -"}) {
        auto r = onterminal(words);
        EXPECT_EQ(r.status, 1) << words;
        // The whole output is compared, not searched, so a single picture byte sent ahead of the
        // message would fail this.
        EXPECT_EQ(r.out, "pixtool: refusing to write binary data to a terminal\r\n") << words;
    }
}

// Runs the words in dir, so that a file named "-" would land there.
fixture::CommandResult indir(const TempDir& dir, const std::string& words,
                             const std::string& input = "/dev/null") {
    // The input is opened after the cd, so a relative input path would be looked for in dir. If
    // the cd fails, the tool does not run at all.
    return runcommand("cd " + dir.path + " && { " + tool + " " + words + " <" + input + "; }");
}

TEST(PixtoolStreams, DashIsStandardInputOrOutputForEveryStreamOperand) {
    TempDir dir;
    const Bytes text = {'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'd'};
    const std::string in = dir.file("in.txt", text);
    const std::string big = dir.file("mod.big", fixture::moddedtree());
    const std::string with = dir.file("with.txt", {'x', 'y'});
    const std::string picture = dir.file(
        "new.png", fixture::pngfile(4, 2, 3, {3, 3, 2, 2, 1, 1, 0, 0}, fixture::moddedpalette()));
    // This has to come before the loop: the pack case reads the folder mod, and the readme
    // unpacked here is compared again further down.
    ASSERT_EQ(pixtool("unpack -d " + dir.path + "/mod " + big).status, 0);
    // Each stream form against the same command with files; the bytes must agree.
    struct Case {
        // In order: the command with streams, the file fed to its standard input, the same command
        // with named files, and the file which that one writes.
        std::string streamed, input, filed, written;
    } cases[] = {
        {"pack10fb - -", in, "pack10fb in.txt f.out", "f.out"},
        {"pack30fb in.txt -", "/dev/null", "pack30fb in.txt f.out", "f.out"},
        {"pack46fb - -", in, "pack46fb in.txt f.out", "f.out"},
        {"pack mod -", "/dev/null", "pack mod f.out", "f.out"},
        {"replace mod.big readme --with - -o -", with,
         "replace mod.big readme --with with.txt -o f.out", "f.out"},
        {"replace mod.big car.shp img1 --with - -o -", picture,
         "replace mod.big car.shp img1 --with new.png -o f.out", "f.out"},
        {"replace - readme --with with.txt -o -", big,
         "replace mod.big readme --with with.txt -o f.out", "f.out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.streamed);
        auto filed = indir(dir, c.filed);
        ASSERT_EQ(filed.status, 0) << filed.err;
        // The cases share the name f.out, so its bytes are taken here, before the next case writes
        // over them.
        const Bytes want = fixture::readfile(dir.path + "/" + c.written);
        auto streamed = indir(dir, c.streamed, c.input);
        EXPECT_EQ(streamed.status, 0) << streamed.err;
        EXPECT_EQ(streamed.out, std::string(want.begin(), want.end()));
        // A tool that took "-" for a path would leave its output here.
        EXPECT_FALSE(std::filesystem::exists(dir.path + "/-"));
    }
    // A container piped in unpacks as the file does.
    auto piped = indir(dir, "unpack -d fromstdin --name mod.big -", big);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(fixture::readfile(dir.path + "/fromstdin/readme"),
              fixture::readfile(dir.path + "/mod/readme"));
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/fromstdin/pixscope-manifest.json"));

    // "./-" is a file of that name.
    auto named = indir(dir, "pack10fb in.txt ./-");
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, "");
    // This leaves a real file named "-" in dir, so it has to come after the loop, which checks
    // that there is none.
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/-"));
}

TEST(PixtoolStreams, StandardInputPastAStreamsLimitAndTerminalsAreRefused) {
    TempDir dir;
    // One byte more than a stream header can state.
    auto over = runcommand("{ head -c 16777216 /dev/zero | " + tool + " pack30fb - " + dir.path +
                           "/x.30fb; }");
    // A pipeline's status is that of its last command, so this is the tool's own, even if head is
    // cut off while still writing. 16,777,216 is 2^24, one more than three bytes can state.
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(over.err, "pixtool: -: larger than a stream can hold (16,777,215 bytes)\n");
    // The refusal has to come before the output file is created. The check must stay above the run
    // that succeeds, which writes to this same name.
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/x.30fb"));
    // A file is held to the same bound.
    const std::string large = dir.file("large", Bytes(16777216, 0));
    auto file = pixtool("pack46fb " + large + " " + dir.path + "/x.46fb");
    EXPECT_EQ(file.status, 1);
    EXPECT_EQ(file.err, "pixtool: " + large + ": larger than a stream can hold (16,777,215 bytes)\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/x.46fb"));
    auto most = runcommand("{ head -c 16777215 /dev/zero | " + tool + " pack30fb - " + dir.path +
                           "/x.30fb; }");
    // Exactly 16,777,215 bytes still pass, so the bound itself is allowed.
    EXPECT_EQ(most.status, 0) << most.err;
    const std::string in = dir.file("in.txt", {'a'});
    const std::string folder = dir.path + "/mod";
    ASSERT_EQ(
        pixtool("unpack -d " + folder + " " + dir.file("mod.big", fixture::moddedtree())).status,
        0);
    // Both commands have proper input and differ from a good run only in that their output is a
    // terminal.
    for (const std::string& words : {"pack10fb " + in + " -", "pack " + folder + " -"}) {
        auto r = onterminal(words);
        EXPECT_EQ(r.status, 1) << words;
        EXPECT_EQ(r.out, "pixtool: refusing to write binary data to a terminal\r\n") << words;
    }
    auto r = onterminal("pack10fb - " + dir.path + "/y.10fb");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("pixtool: -: standard input is a terminal"), std::string::npos) << r.out;
}

TEST(PixtoolItems, ListEscapesNamesAndEveryEntryIsOneLine) {
    TempDir dir;
    const std::string path = dir.file("names.big", fixture::bigf(everybytenames()));
    auto r = pixtool("list " + path);
    ASSERT_EQ(r.status, 0) << r.err;
    size_t lines = 0;
    for (char c : r.out)
        lines += c == '\n';
    // A raw line break in a name would add a line and make the count too high.
    EXPECT_EQ(lines, everybytenames().size());
    // The tab at the end of each searched text is the column separator, so the escaped name must
    // end there and nothing may follow it.
    EXPECT_NE(r.out.find("tab\\there\t"), std::string::npos);
    EXPECT_NE(r.out.find("new\\nline\t"), std::string::npos);
    EXPECT_NE(r.out.find("back\\\\slash\t"), std::string::npos);
    EXPECT_NE(r.out.find("ctl\\x01\\x7f\t"), std::string::npos);
    // Without the cast, a byte from 128 up could be negative as a char and fail the test for 32,
    // though such bytes are allowed here. 0x7f passes as well; its escape is checked above.
    for (char c : r.out)
        EXPECT_TRUE((uint8_t)c >= 32 || c == '\t' || c == '\n') << (int)(uint8_t)c;
}

TEST(PixtoolItems, AnItemIsItsRawNameThenItsEscapedNameThenItsNumber) {
    TempDir dir;
    // The second name holds a real tab and the third a backslash and a t. The escaped form of the
    // second is thus the raw name of the third, and only the order of matching tells which one is
    // meant.
    const std::string path =
        dir.file("names.big",
                 fixture::bigf({{"#2", {'r'}}, {"a\tb", {'t'}}, {"a\\tb", {'s'}}, {"z", {'z'}}}));
    // The single quotes are for the shell: without them a leading # would start a comment, and
    // tabs and backslashes would not arrive as written.
    struct Case {
        std::string item;
        std::string bytes;
    } cases[] = {
        {"'#2'", "r"},      // a raw name wins over the number
        {"'a\tb'", "t"},    // raw name with a tab
        {"'a\\tb'", "s"},   // raw name "a\tb" as typed: the raw match comes first
        {"'a\\\\tb'", "s"}, // the escaped form of that name
        {"'#1'", "r"},      // sorted list: "#2", "a\\tb", "a\tb", "z"
        {"'#4'", "z"},
    };
    auto list = pixtool("list " + path);
    ASSERT_EQ(list.status, 0) << list.err;
    for (const Case& c : cases) {
        auto r = pixtool("cat " + path + " " + c.item);
        EXPECT_EQ(r.status, 0) << c.item << ": " << r.err;
        EXPECT_EQ(r.out, c.bytes) << c.item << " in\n" << list.out;
    }
    // Numbers run from 1 to 4 here, so 0 and 5 lie just outside. The other two are not plain
    // numbers, and none of the four is the name of an item.
    for (const char* bad : {"'#0'", "'#5'", "'#-1'", "'#1x'"}) {
        auto r = pixtool("cat " + path + " " + bad);
        EXPECT_EQ(r.status, 1) << bad;
        EXPECT_NE(r.err.find("no such item"), std::string::npos) << r.err;
    }
}

TEST(PixtoolJson, ListGivesEveryNameExactlyAndParsesForAnyBytes) {
    TempDir dir;
    const auto items = everybytenames();
    const std::string path = dir.file("names.big", fixture::bigf(items));
    auto r = pixtool("list --json " + path);
    ASSERT_EQ(r.status, 0) << r.err;
    // Every entry's hexadecimal name gives back its bytes, and its text name follows the rule.
    auto q = jsonquery(dir, r.out,
                       "'\\n'.join('%d %s %s %s' % (e['index'], e['name_hex'], "
                       "e['name'].encode('utf-8').hex(), e['tag']) for e in d)");
    ASSERT_EQ(q.status, 0) << q.err << r.out;
    // The list is sorted; each item is looked for by its hexadecimal name.
    for (const auto& item : items) {
        // Names are compared as hexadecimal, so that line breaks and control bytes cannot upset
        // the search in the query's output.
        const std::string hex = hexbytes(item.name.data(), item.name.size());
        const std::string text = nametoutf8(item.name.data(), item.name.size());
        const std::string texthex = hexbytes(text.data(), text.size());
        // The spaces around the fields make each a whole one, so a name that is merely the end of
        // a longer name does not match. The text name is held to what nametoutf8 gives for the
        // same bytes.
        EXPECT_NE(q.out.find(" " + hex + " " + texthex + " ????"), std::string::npos) << item.name;
    }
    auto keys = jsonquery(dir, r.out,
                          "sorted(d[0].keys()) == sorted(['index','name','name_hex','tag',"
                          "'openable','packed','wholefile','kind','offset','size','width',"
                          "'height']) and [e['index'] for e in d] == list(range(1, len(d)+1)) "
                          "and all(type(e['openable']) is bool for e in d)");
    // The key set must match exactly, so a key added or dropped fails here. The type test is
    // strict because Python counts 0 and 1 as equal to False and True.
    EXPECT_EQ(keys.out, "True\n") << keys.err;
}

TEST(PixtoolJson, InfoAndListShareOneSchemaAndNullMeansNone) {
    TempDir dir;
    dir.folder("game/sub");
    dir.file("game/a.shp", shp("GIMX", {{"img", shprecord(0x7B, 3, 2, Bytes(6, 1))},
                                        {"txt", {'h', 'i'}}}));
    dir.file("game/p.10fb", fixture::pack10fb({'x', 'y', 'z'}));
    const std::string game = dir.path + "/game";
    auto folder = pixtool("list --json " + game);
    ASSERT_EQ(folder.status, 0) << folder.err;
    auto q = jsonquery(dir, folder.out,
                       "'\\n'.join('%s %s %s %s' % (e['name'], e['size'], e['width'], "
                       "e['height']) for e in d)");
    // None stands for null: the files have no width or height of their own, and the folder has no
    // size either.
    EXPECT_EQ(q.out, "a.shp 56 None None\np.10fb 9 None None\nsub None None None\n") << q.err;
    // The tab-separated list keeps -1 and 0.
    auto lines = pixtool("list " + game);
    EXPECT_NE(lines.out.find("sub\t\t-\t0\t0\t-1\t0\t0\n"), std::string::npos) << lines.out;

    // info gives kind and tag under the names list --json uses, for every item.
    const struct {
        // The level is what gets listed, an archive or a folder, and the item is a name inside it:
        // a picture, a packed file and an archive.
        std::string level;
        const char* item;
    } cases[] = {{game + "/a.shp", "img"}, {game, "p.10fb"}, {game, "a.shp"}};
    for (const auto& [level, item] : cases) {
        SCOPED_TRACE(item);
        auto items = pixtool("list --json " + level);
        ASSERT_EQ(items.status, 0) << items.err;
        auto info = pixtool("info --json " + level + " " + item);
        ASSERT_EQ(info.status, 0) << info.err;
        // Both outputs are joined into one array, so that a single query sees them: d[0] is the
        // object from info and d[1] the list.
        const std::string both = "[" + info.out + "," + items.out + "]";
        auto same = jsonquery(dir, both,
                              "[(e['kind'], e['tag']) for e in d[1] if e['name'] == '" +
                                  std::string(item) + "'] == [(d[0]['kind'], d[0]['tag'])]");
        // The right side holds one pair, so the test also fails if the name is in the list twice
        // or not at all.
        EXPECT_EQ(same.out, "True\n") << both << same.err;
    }
}

TEST(PixtoolItems, TheJsonNameOfAnItemNamesItBack) {
    TempDir dir;
    // "caf\xe9" is Latin-1 and shows as "café" in JSON; "caf\xc3\xa9" is that name in UTF-8
    // and is matched raw first.
    const std::string path =
        dir.file("names.big", fixture::bigf({{"caf\xe9.txt", {'1'}}, {"other", {'2'}}}));
    // No item has these raw bytes: the stored name has the single byte e9 where this one has c3
    // a9. The match can only come from the name as JSON shows it.
    auto r = pixtool("cat " + path + " 'caf\xc3\xa9.txt'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1");
    auto list = pixtool("list --json " + path);
    auto q = jsonquery(dir, list.out, "d[0]['name']");
    EXPECT_EQ(q.out, "caf\xc3\xa9.txt\n");
}

TEST(PixtoolJson, DamagedArchivesGiveValidJsonOrAClearError) {
    TempDir dir;
    Bytes whole = fixture::bigf(everybytenames());
    // The cuts range from nearly nothing left, at 20 bytes, to only the last byte gone. The cast
    // gives the values one type, which the braced list needs.
    for (size_t cut : {whole.size() / 3, whole.size() / 2, (size_t)20, whole.size() - 1}) {
        const std::string path = dir.file("cut" + std::to_string(cut) + ".big",
                                          Bytes(whole.begin(), whole.begin() + (long)cut));
        auto r = pixtool("list --json " + path);
        // Either outcome will do, a list or a refusal, but not a mixture: JSON that parses, or
        // status 1 with a message and nothing on standard output.
        if (r.status == 0) {
            // This holds for a list of any length, even an empty one, so the query only shows that
            // the text parses.
            auto q = jsonquery(dir, r.out, "len(d) >= 0");
            EXPECT_EQ(q.out, "True\n") << cut << ": " << q.err;
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err, "");
        }
    }
}

TEST(PixtoolInfo, ImageItemsAsTheHeaderShowsThemAndStreamsByKindAndSize) {
    TempDir dir;
    // 256 colours of three bytes each make the 768.
    const Bytes palette = fixture::paletterecord(0x22, 256, Bytes(768, 63));
    const std::string path =
        dir.file("art.shp", shp("GIMX", {{"img", shprecord(0x7B, 3, 2, Bytes(6, 1))},
                                         {"rgba", toolfixture::image32()},
                                         {"!pal", palette}}));
    const std::string archive =
        dir.file("a.big", fixture::bigf({{"pack", fixture::pack10fb({'x', 'y', 'z', 'x'})}}));
    const std::string palfile = dir.file("GREY.PAL", palette);
    // The option --json is tried before and after the operands. With --palette, the palette field
    // names the given file while ownpalette stays true. The packed item reports 4, its size once
    // unpacked.
    struct Case {
        std::string words;
        std::string out;
    } cases[] = {
        {"info " + path + " img",
         "kind\t1\ntag\tGIMX\nwidth\t3\nheight\t2\ncoding\tRGB6 22\ndepth\t8\n"
         "ownpalette\tyes\npalette\tInternal\nalpha\tno\n"},
        {"info --json " + path + " rgba",
         R"({"kind":1,"tag":"GIMX","width":1,"height":1,"coding":"32b RGBA","depth":24,)"
         R"("ownpalette":false,"palette":"Internal","alpha":true})"
         "\n"},
        {"info " + path + " img --json --palette " + palfile,
         R"({"kind":1,"tag":"GIMX","width":3,"height":2,"coding":"RGB6 22","depth":8,)"
         R"("ownpalette":true,"palette":")" +
             palfile + R"(","alpha":false})" + "\n"},
        {"info " + archive + " pack --json", R"({"kind":0,"tag":"10FB","size":4})"
                                             "\n"},
    };
    for (const Case& c : cases) {
        auto r = pixtool(c.words);
        EXPECT_EQ(r.status, 0) << c.words << ": " << r.err;
        // The whole text is compared, so the order of the fields and the closing line break are
        // part of what is held fixed.
        EXPECT_EQ(r.out, c.out) << c.words;
    }
    auto missing = pixtool("info " + path + " nothing --json");
    EXPECT_EQ(missing.status, 1);
    // Even with --json, a failure leaves standard output empty, so a script gets no object to
    // mistake for an answer.
    EXPECT_EQ(missing.out, "");
}

} // namespace
