// Fuzz target: arbitrary text read as the manifest of an unpacked folder. The reader must
// refuse or accept it within its bounds; what it accepts, written again, must read back and
// write the same text once more.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "formats/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size > 1 << 20) return 0;
    Manifest manifest;
    std::string error;
    if (!readmanifest(std::string((const char*)input, size), &manifest, &error)) return 0;
    const std::string written = writemanifest(manifest);
    Manifest back;
    if (!readmanifest(written, &back, &error)) {
        fprintf(stderr, "a written manifest does not read back: %s\n", error.c_str());
        abort();
    }
    if (writemanifest(back) != written) {
        fprintf(stderr, "a manifest read back writes other text\n");
        abort();
    }
    return 0;
}
