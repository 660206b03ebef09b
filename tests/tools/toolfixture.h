// Runs the pixtool program the tests were built with: one command, or a scripted session of
// the viewer under `pixtool play`.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/builders.h"
#include "tests/support/builders_containers.h"
#include "tests/support/builders_images.h"

// Whether this build runs under AddressSanitizer (clang says so only through __has_feature).
#if defined(__SANITIZE_ADDRESS__)
#define ASAN_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ASAN_BUILD 1
#endif
#endif
#ifndef ASAN_BUILD
#define ASAN_BUILD 0
#endif


namespace toolfixture {

// A memory limit for a whole process: the sanitizer's shadow memory needs more than any such
// limit allows, so tests that set one are left out of sanitizer builds.
constexpr bool limitsmemory = !ASAN_BUILD;

inline fixture::CommandResult pixtool(const std::string& words) {
    return fixture::runcommand(std::string(PIXTOOL_PATH) + " " + words);
}

// Runs the script with dir as the working directory (so that single exports and shots land
// there) and the viewer's words after it.
inline fixture::CommandResult play(const fixture::TempDir& dir, const std::string& script,
                                   const std::string& words) {
    fixture::writefile(dir.path + "/session.txt", fixture::Bytes(script.begin(), script.end()));
    return fixture::runcommand("cd " + dir.path + " && " + PIXTOOL_PATH + " play session.txt " +
                               words);
}

// What a session wrote into dir: a shot NAME.png read as a picture, its bytes, and the text of
// a title file.
inline fixture::PngFile sessionshot(const fixture::TempDir& dir, const std::string& name) {
    fixture::PngFile png = fixture::readpng(dir.path + "/" + name + ".png");
    EXPECT_TRUE(png.ok) << name;
    return png;
}
inline fixture::Bytes sessionshotbytes(const fixture::TempDir& dir, const std::string& name) {
    return fixture::readfile(dir.path + "/" + name + ".png");
}
inline std::string sessiontext(const fixture::TempDir& dir, const std::string& name) {
    const fixture::Bytes b = fixture::readfile(dir.path + "/" + name);
    return std::string(b.begin(), b.end());
}

// A 1 x 1 32-bit image record.
inline fixture::Bytes image32() {
    return fixture::shprecord(0x7D, 1, 1, {10, 20, 30, 40});
}

} // namespace toolfixture
