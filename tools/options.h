// Strict GNU-style option parsing for the pixtool commands. Options may come before, between
// and after the operands: "-o FILE", "-oFILE", "--out FILE", "--out=FILE"; short flags may be
// bundled ("-xy"); "--" ends the options and a lone "-" is an operand (standard input or
// output). Anything else that starts with "-" and is not in the table is an error.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One accepted option. Exactly one of value and flag is set: value for an option that takes a
// word (the last one given wins), flag for a switch.
struct Option {
    char shortname;       // 0: long form only
    const char* longname; // nullptr: short form only
    const char** value;
    bool* flag;
};

struct Arguments {
    std::vector<char*> operands;
    bool help = false; // -h or --help was given
    std::string error; // the usage error, when parsing failed
};

// Parses argv[1..argc-1] (argv[0] is the command's name). With lastoption >= 0, every word
// after that many operands is an operand, untouched. -h and --help are always accepted.
// 1 on success; 0 with args.error set ("unknown option '--bogus'") on a usage error.
int16_t parseoptions(int argc, char** argv, const std::vector<Option>& options, Arguments& args,
                     int lastoption = -1);

// Parses a whole decimal count in [low, high]; 0 when the word is anything else.
int16_t parsecount(const char* word, long low, long high, long* out);
