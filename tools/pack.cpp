// pixtool pack10fb / pack30fb / pack46fb: packs a file as a compressed stream.
#include <span>
#include <string>
#include <vector>

#include "codecs/encode10fb.h"
#include "codecs/encode30fb.h"
#include "codecs/encode46fb.h"
#include "codecs/streamheader.h"
#include "tools/commands.h"
#include "tools/streams.h"

namespace {

// Each command here hands its own encoder to one shared routine, which parses the words, reads IN
// whole, encodes it in memory and writes OUT in one call. A further stream kind needs only an
// encoder of the same signature and a wrapper like those at the end. A usage error returns 2, a
// failed read or write returns 1.
int pack(int argc, char** argv, std::vector<uint8_t> (*encode)(const uint8_t*, size_t)) {
    Arguments args;
    int status = 0;
    // With an empty table only -h and --help are accepted; after either, or a usage error, status
    // already holds what to return.
    if (!commandoptions(argc, argv, {}, args, &status)) return status;
    if (args.operands.size() != 2)
        return usageerror(argv[0], args.operands.size() < 2 ? "missing IN or OUT"
                                                            : "too many "
                                                              "words");
    const char* in = args.operands[0];
    const char* out = args.operands[1];
    std::vector<uint8_t> data;
    std::string error;
    if (!readinput(in, streamlargest, &data, &error)) return toolerror("%s", error.c_str());
    const std::vector<uint8_t> packed = encode(data.data(), data.size());
    // IN is read whole and closed by now, so OUT may name the same file.
    const std::span<const uint8_t> pieces[] = {packed};
    if (!writeoutput(out, pieces, &error)) return toolerror("%s", error.c_str());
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
