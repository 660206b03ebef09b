// Fuzz target: the file names of the whole-container export. Whatever an archive calls its
// items, a joined name stays inside the prefix it was given: nothing after the prefix holds a
// "/", a "\" or "..", and a name that does not fit is reported and never overflows.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/export.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // Byte 0 splits the rest into the prefix and the name.
    const size_t split = data[0] * (size - 1) / 255;
    const std::string rest((const char*)data + 1, size - 1);
    const std::string prefix = rest.substr(0, split).c_str(), name = rest.substr(split).c_str();
    const size_t outsize = (size_t)(data[1] % 64) * 8 + 1;
    std::string out(outsize + 16, '#');
    const int16_t fits = joinname(prefix.c_str(), name.c_str(), out.data(), outsize);
    const size_t length = strlen(out.c_str());
    if (length >= outsize || out[outsize] != '#') __builtin_trap();
    if (fits && length < prefix.size() + name.size()) __builtin_trap();
    if (length < prefix.size()) return 0;
    if (out.compare(0, prefix.size(), prefix) != 0) __builtin_trap();
    const std::string added = out.substr(prefix.size());
    if (added.find('/') != std::string::npos || added.find('\\') != std::string::npos ||
        added.find("..") != std::string::npos)
        __builtin_trap();
    return 0;
}
