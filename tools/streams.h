// The operand "-": standard input where a command reads a file, standard output where it writes
// one; never a file of that name ("./-" names one). Every command takes its stream operands
// through these, so that "-" means the same everywhere.
// Public names: largeststdin, isstdstream, streamname, readinput, readnolink, openoutput,
// HeldInput, holdstdin, writeoutput.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct FileHandle;

// Standard input is read whole into one block, which the allocator sizes in 32 bits; the spare
// bytes leave room for the unpack slack.
constexpr size_t largeststdin = 0x7FFFFFFFu - 64;

bool isstdstream(const char* operand);
// How messages name the operand: "standard output" for "-" written; "-" read stays "-".
std::string streamname(const char* operand, bool output);

// The whole of an input operand, a file or standard input (refused when it is a terminal),
// into out. More than limit bytes is refused with a message naming the limit (a limit of
// streamlargest, codecs/streamheader.h, as what a stream can hold). 0 with *error set (naming
// the operand and the reason) on failure.
int16_t readinput(const char* operand, size_t limit, std::vector<uint8_t>* out, std::string* error);
// The whole of the file at path (never standard input), as readinput reads it, unless the name
// is itself a symbolic link. On failure errno says why the open failed: ELOOP for a link,
// ENOENT for nothing there, 0 for no regular file or a failed read.
int16_t readnolink(const char* path, size_t limit, std::vector<uint8_t>* out, std::string* error);

// A write handle for an output operand: the safe-write path for a file, standard output for
// "-" (refused when it is a terminal, as binary data is never written to one). Null with
// *error set on failure.
FileHandle* openoutput(const char* operand, std::string* error);

// Standard input read whole (as readinput does) into an anonymous memory file, for commands
// that open their input again and again by name, as the tree export's threads do: path names
// it while the holder lives. Nothing is written to any disk.
struct HeldInput {
    int fd = -1;
    std::string path;
    HeldInput() = default;
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;
    ~HeldInput();
};
int16_t holdstdin(size_t limit, HeldInput* held, std::string* error);

// Writes the pieces one after another to an output operand and commits them. 0 with *error
// set on failure, when a file operand is left as it was.
int16_t writeoutput(const char* operand, std::span<const std::span<const uint8_t>> pieces,
                    std::string* error);
