/*
 * Checks that allocated memory is zero-filled and that fatal errors end the program with the right
 * text and exit code. The exit tests run their statement in a child process, so the test run
 * survives it, and match the child's standard error against a pattern.
 */
#include "support/memory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "support/console.h"
#include "support/files.h"

namespace {

TEST(Memory, BothAllocatorsHandOutZeroFilledBlocksAndAcceptNull) {
    for (auto* alloc : {getmem, allocblock}) {
        uint8_t* block = (uint8_t*)alloc(4096);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(std::all_of(block, block + 4096, [](uint8_t b) { return b == 0; }));
        freemem(block);
    }
    uint8_t* empty = (uint8_t*)allocblock(0);
    EXPECT_NE(empty, nullptr);
    freeblock(empty);
    freemem(nullptr);
    freeblock(nullptr);
}

TEST(MemoryDeathTest, ExhaustedHeapEndsWithBannerAndExitCodeOne) {
    // A negative size forces the failure without using up real memory, and the message must show
    // it as a signed number.
    EXPECT_EXIT(getmem(-5), testing::ExitedWithCode(1),
                "Fatal Error\n\\*+\n-- out of memory! \\(tried to allocate -5 bytes\\)");
    EXPECT_EXIT(allocblock(-1), testing::ExitedWithCode(1), "out of memory!");
}

TEST(ConsoleDeathTest, FatalErrorWritesTheBannerToTheConsoleAndExitsOne) {
    // The leading ^ demands that nothing is printed before the banner.
    EXPECT_EXIT(fatalerror("%s returned error code %08lX=%ld", "Lock()", 0x887601C2L, 450L),
                testing::ExitedWithCode(1),
                "^\\*{11}\nFatal Error\n\\*{11}\n-- Lock\\(\\) returned error code 887601C2=450\n");
}

// The file name contains "%s" itself, so the test also fails if the finished message is used as a
// format a second time.
TEST(ConsoleDeathTest, FatalStdoutWritesToStandardOutputAndExitsOne) {
    // Standard output is sent to the captured stream to read what the routine printed there.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            fatalstdout("couldn't open '%s'\n", "100%s.big");
        },
        testing::ExitedWithCode(1), "Fatal Error\n\\*{11}\n-- couldn't open '100%s.big'\n\n");
}

TEST(ConsoleDeathTest, ConsoleTextIsWrittenVerbatim) {
    // The percent signs arrive as an argument and must come out unexpanded.
    EXPECT_EXIT(
        {
            consoleprint("%s", "50% %d done\n");
            closeconsole(0);
            exit(0);
        },
        testing::ExitedWithCode(0), "50% %d done");
}

// Mode 1 must be rejected before the handle is used, since the handle is null.
TEST(ConsoleDeathTest, IllegalSeekModeIsFatal) {
    EXPECT_EXIT(
        {
            dup2(2, 1);
            fileseek(nullptr, 0, 1);
        },
        testing::ExitedWithCode(1), "-- illegal seek mode");
}

} // namespace
