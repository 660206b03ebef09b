// Fuzz target: arbitrary bytes read as a container file, every level unpacked and read in
// memory, then every level written and every stream packed anew, and both files read back
// through the viewer's parsers: they must list the same entries with the same unpacked bytes
// at every level. Writing back with nothing changed must give the input unchanged.
// The first input byte picks the file's name (so .qpp/.ppv lists and the run-length kind of
// SHP items are reached); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "formats/tree.h"

namespace {

// Packing anew is the slow part; this bounds its work per input.
constexpr uint64_t unpackbudget = 1 << 20;

[[noreturn]] void mismatch(const char* what, const std::string& detail) {
    fprintf(stderr, "round trip broke: %s %s\n", what, detail.c_str());
    abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 1 || size > 1 << 20) return 0;
    static const char* const names[] = {"fuzz.bin", "fuzz.qpp", "FUZZ.PPV", ".qpp"};
    const char* name = names[input[0] & 3];
    const std::vector<uint8_t> file(input + 1, input + size);

    TreeItem root;
    root.name = name;
    root.stored = ownpiece(file);
    TreeBudget budget;
    budget.bytes = unpackbudget;
    std::string error;
    if (!expandtree(root, true, budget, &error)) return 0;
    if (!rebuilditem(root, false, &error)) mismatch("rebuild", error);
    if (root.stored.copy() != file) mismatch("unchanged", "file not written back as it was");
    if (!rebuilditem(root, true, &error)) return 0; // a level too large for its fields
    std::string difference;
    if (!samelistings(file, root.stored.copy(), name, &difference)) mismatch("listing", difference);
    return 0;
}
