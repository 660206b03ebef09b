// The PNG writer's Adler-32 against zlib's, over lengths around its 32-byte blocks and its runs
// between reductions, and over bytes that make the sums largest.
#include "app/adler.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

namespace {

TEST(Adler32, GivesZlibsChecksum) {
    struct Case {
        const char* what;
        size_t size;
        int fill; // -1: varied bytes; else every byte
        uint32_t start;
    };
    const Case cases[] = {
        {"nothing", 0, -1, 1},
        {"one byte", 1, -1, 1},
        {"less than a block", 31, -1, 1},
        {"one block", 32, -1, 1},
        {"a block and a byte", 33, -1, 1},
        {"a run between reductions", 5552, -1, 1},
        {"past a run", 5553, -1, 1},
        {"many runs, all 255", 100000, 255, 1},
        {"many runs, varied, carried on", 70001, -1, 0xFFF0FFF0u},
        {"zeros carried on", 4000, 0, 0x12345678u % 65521u},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(c.size + 1);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = c.fill >= 0 ? (uint8_t)c.fill : (uint8_t)(i * 2654435761u >> 13);
        // From the buffer's start and from one byte in, so that loads are not all aligned.
        for (size_t at : {size_t{0}, size_t{1}}) {
            const uint8_t* p = bytes.data() + at;
            EXPECT_EQ(adler32of(c.start, p, c.size), (uint32_t)adler32_z(c.start, p, c.size))
                << c.what << " at " << at;
        }
    }
}

} // namespace
