/*
 * Checks the option parser and the count parser by calling them directly, without starting
 * pixtool. A helper turns a list of words into an argument vector, parses it against one fixed set
 * of options and copies the outcome into plain values. The tests then compare those values with
 * tables of accepted and refused command lines.
 */
#include "tools/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds copies because the parser hands out pointers into the words, which are gone once parse
// returns. An option that was not given and one given an empty value both read as "" here.
struct Parsed {
    int16_t ok;
    std::string out, dir;
    bool json = false, raw = false, help = false;
    std::vector<std::string> operands;
    std::string error;
};

// Parses the words with the options of a typical command: -o/--out, -d, --json, -r/--raw.
Parsed parse(std::vector<std::string> words, int lastoption = -1) {
    // The command name takes the first place, as in a real argv, so the words under test start at
    // index 1.
    words.insert(words.begin(), "cmd");
    // These pointers lead into the strings of words, so that vector must not change until the
    // results are copied.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    const char* out = nullptr;
    const char* dir = nullptr;
    Parsed p;
    Arguments args;
    // An option sets either a string pointer or a flag, and the other target is null; 0 or a null
    // name means it lacks a short or long form. The default of -1 for lastoption lets options
    // stand anywhere.
    p.ok = parseoptions((int)argv.size(), argv.data(),
                        {{'o', "out", &out, nullptr},
                         {'d', nullptr, &dir, nullptr},
                         {0, "json", nullptr, &p.json},
                         {'r', "raw", nullptr, &p.raw}},
                        args, lastoption);
    // A string must not be built from a null pointer, so an option that was not given becomes "".
    p.out = out ? out : "";
    p.dir = dir ? dir : "";
    p.help = args.help;
    p.error = args.error;
    for (char* o : args.operands)
        p.operands.push_back(o);
    return p;
}

TEST(Options, ValuesInEveryGnuFormAndOperandsAnywhere) {
    // A lone dash counts as an operand, and after -- even words that look like options do.
    struct Case {
        std::vector<std::string> words;
        std::string out;
        std::vector<std::string> operands;
    } cases[] = {
        {{"a", "-o", "x", "b"}, "x", {"a", "b"}},
        {{"-ox", "a"}, "x", {"a"}},
        {{"a", "--out=x"}, "x", {"a"}},
        {{"--out", "x", "a"}, "x", {"a"}},
        {{"--out=", "a"}, "", {"a"}},
        {{"-o", "-", "-"}, "-", {"-"}},
        {{"a", "--", "-o", "--json"}, "", {"a", "-o", "--json"}},
        {{"-o", "--json", "a"}, "--json", {"a"}}, // a value is taken whatever it looks like
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.words);
        EXPECT_EQ(p.ok, 1) << p.error;
        EXPECT_EQ(p.out, c.out);
        EXPECT_EQ(p.operands, c.operands);
    }
}

TEST(Options, FlagsBundleAndTheLastShortOptionMayTakeTheRest) {
    // The letters are read one by one: r is a flag, then d wants a value and takes the rest,
    // "out".
    Parsed p = parse({"-rdout", "a", "--json"});
    EXPECT_EQ(p.ok, 1);
    EXPECT_TRUE(p.raw);
    EXPECT_TRUE(p.json);
    EXPECT_EQ(p.dir, "out");
    // Help is not in the table that parse passes in; the parser knows both forms by itself.
    EXPECT_TRUE(parse({"a", "--help"}).help);
    EXPECT_TRUE(parse({"-h"}).help);
}

TEST(Options, UsageErrorsSayWhatWasWrong) {
    // A message names just the faulty part: -rx blames -x, since r is known, and --bogus=1 is
    // reported without its value.
    struct Case {
        std::vector<std::string> words;
        std::string error;
    } cases[] = {
        {{"a", "--bogus"}, "unknown option '--bogus'"},
        {{"--bogus=1"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"-rx"}, "unknown option '-x'"},
        {{"a", "-o"}, "option '-o' needs a value"},
        {{"--out"}, "option '--out' needs a value"},
        {{"--json=yes"}, "option '--json' takes no value"},
        {{"--jso"}, "unknown option '--jso'"}, // no abbreviations: strict
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.words);
        EXPECT_EQ(p.ok, 0) << c.error;
        EXPECT_EQ(p.error, c.error);
    }
}

TEST(Options, WordsAfterTheLastOptionPlaceAreHandedOnUntouched) {
    // With 1 as the limit, -r is still read as a flag, but from "script" on the words become
    // operands, even -- itself.
    Parsed p = parse({"-r", "script", "--bogus", "-o", "x", "--"}, 1);
    EXPECT_EQ(p.ok, 1) << p.error;
    EXPECT_TRUE(p.raw);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.operands, (std::vector<std::string>{"script", "--bogus", "-o", "x", "--"}));
}

TEST(Options, CountsAreWholeDecimalsInRange) {
    // Starts at a value outside the range, so the 8 below must have come from the call.
    long n = -1;
    EXPECT_EQ(parsecount("8", 1, 64, &n), 1);
    EXPECT_EQ(n, 8);
    // Both bounds are inclusive, so 0 and 65 are the nearest misses. The twenty nines do not fit a
    // 64-bit long and must fail rather than wrap into range.
    for (const char* bad : {"0", "65", "", "-1", "+2", "2x", " 2", "99999999999999999999"})
        EXPECT_EQ(parsecount(bad, 1, 64, &n), 0) << bad;
}

} // namespace
