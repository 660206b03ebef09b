// pixtool pack10fb / pack30fb / pack46fb: packs a file as a compressed stream.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "codecs/encode10fb.h"
#include "codecs/encode30fb.h"
#include "codecs/encode46fb.h"
#include "support/files.h"
#include "tools/commands.h"

namespace {

// Appends to out until fread returns 0, then asks ferror whether that was the end of the file or a
// failed read.
bool readall(const char* path, std::vector<uint8_t>& out) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// Shared by the three commands, which differ only in the encoder they pass.
int pack(int argc, char** argv, std::vector<uint8_t> (*encode)(const uint8_t*, size_t)) {
    Arguments args;
    int status = 0;
    if (!commandoptions(argc, argv, {}, args, &status)) return status;
    if (args.operands.size() != 2)
        return usageerror(argv[0], args.operands.size() < 2 ? "missing IN or OUT"
                                                            : "too many "
                                                              "words");
    const char* in = args.operands[0];
    const char* out = args.operands[1];
    std::vector<uint8_t> data;
    // Cleared so that an old error is not reported for this file. If the read fails without
    // setting errno, EIO stands in, since strerror(0) would describe a success.
    errno = 0;
    if (!readall(in, data)) return toolerror("%s: %s", in, strerror(errno ? errno : EIO));
    // Checked before encoding: 16,777,215 bytes still pass and one more is refused. An empty file
    // also passes and reaches the encoder with a length of 0.
    if (data.size() > 0xFFFFFF)
        return toolerror("'%s' is larger than a stream can hold (16,777,215 bytes)", in);
    std::vector<uint8_t> packed = encode(data.data(), data.size());
    // IN is read whole and closed by now, so OUT may name the same file.
    if (!writewholefile(out, packed.data(), packed.size()))
        return toolerror("%s: %s", out, strerror(errno));
    return 0;
}

} // namespace

int pack10fbcommand(int argc, char** argv) {
    return pack(argc, argv, encode10fb);
}
int pack30fbcommand(int argc, char** argv) {
    return pack(argc, argv, encode30fb);
}
int pack46fbcommand(int argc, char** argv) {
    return pack(argc, argv, encode46fb);
}
