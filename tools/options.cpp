/*
 * Sorts a command's words into operands and options, driven by the table the command passes in.
 * parseoptions goes through the words once and hands each option word to parselong or parseshort,
 * which store results through the table's pointers and move the index past a value they take. The
 * first error stops the parse with its text in args.error; options stored before it keep their
 * values.
 */
#include "tools/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

const Option* findlong(const std::vector<Option>& options, const char* name, size_t length) {
    // Both the length and the letters must match, so an abbreviation such as "--pal" does not find
    // "palette".
    for (const Option& o : options)
        if (o.longname && strlen(o.longname) == length && strncmp(o.longname, name, length) == 0)
            return &o;
    return nullptr;
}

const Option* findshort(const std::vector<Option>& options, char name) {
    for (const Option& o : options)
        if (o.shortname == name) return &o;
    return nullptr;
}

// A long option "--name", "--name=VALUE" or "--name VALUE"; i moves past the words used.
int16_t parselong(int argc, char** argv, int& i, const std::vector<Option>& options,
                  Arguments& args) {
    const char* name = argv[i] + 2;
    const char* equals = strchr(name, '=');
    // Only the part before the equals sign is the name: "--name=a=b" looks up "name" and stores
    // "a=b".
    const size_t length = equals ? (size_t)(equals - name) : strlen(name);
    const std::string shown = std::string("--") + std::string(name, length);
    // "--help=x" does not match here and is looked up in the table like any other name.
    if (length == 4 && strncmp(name, "help", 4) == 0 && !equals) {
        args.help = true;
        return 1;
    }
    const Option* o = findlong(options, name, length);
    if (!o) {
        args.error = "unknown option '" + shown + "'";
        return 0;
    }
    if (o->flag) {
        if (equals) {
            args.error = "option '" + shown + "' takes no value";
            return 0;
        }
        *o->flag = true;
        return 1;
    }
    if (equals) {
        *o->value = equals + 1;
    } else if (i + 1 < argc) {
        *o->value = argv[++i];
    } else {
        args.error = "option '" + shown + "' needs a value";
        return 0;
    }
    return 1;
}

// A group of short options "-xy", where the last one may take a value, attached ("-oFILE") or
// as the next word ("-o FILE").
int16_t parseshort(int argc, char** argv, int& i, const std::vector<Option>& options,
                   Arguments& args) {
    const char* word = argv[i];
    // In "-j4" the letter j takes a value, so the rest of the word, "4", is stored and the group
    // ends. With "-j" alone the next word is taken, even one that starts with a dash.
    for (size_t k = 1; word[k]; ++k) {
        const std::string shown = std::string("-") + word[k];
        if (word[k] == 'h') {
            args.help = true;
            continue;
        }
        const Option* o = findshort(options, word[k]);
        if (!o) {
            args.error = "unknown option '" + shown + "'";
            return 0;
        }
        if (o->flag) {
            *o->flag = true;
            continue;
        }
        if (word[k + 1]) {
            *o->value = word + k + 1;
        } else if (i + 1 < argc) {
            *o->value = argv[++i];
        } else {
            args.error = "option '" + shown + "' needs a value";
            return 0;
        }
        return 1;
    }
    return 1;
}

} // namespace

int16_t parseoptions(int argc, char** argv, const std::vector<Option>& options, Arguments& args,
                     int lastoption) {
    bool optionsended = false;
    for (int i = 1; i < argc; ++i) {
        char* word = argv[i];
        // Tested before the word is classified, so once the limit is reached even "--" is kept as
        // an operand. A limit of 0 makes every word one.
        if (lastoption >= 0 && (int)args.operands.size() >= lastoption) optionsended = true;
        if (optionsended || word[0] != '-' || word[1] == 0) {
            args.operands.push_back(word);
        } else if (strcmp(word, "--") == 0) {
            optionsended = true;
        } else if (word[1] == '-') {
            if (!parselong(argc, argv, i, options, args)) return 0;
        } else if (!parseshort(argc, argv, i, options, args)) {
            return 0;
        }
    }
    return 1;
}

int16_t parsecount(const char* word, long low, long high, long* out) {
    // strtol would skip leading spaces and accept a sign, so the first character must be a digit.
    if (!word || word[0] < '0' || word[0] > '9') return 0;
    errno = 0;
    char* end = nullptr;
    const long n = strtol(word, &end, 10);
    // errno catches a number too large for long, and *end catches trailing letters as in "4x".
    // *out is left alone on failure.
    if (errno != 0 || *end != 0 || n < low || n > high) return 0;
    *out = n;
    return 1;
}
