// Runs the pixtool program the tests were built with: one command, or a scripted session of
// the viewer under `pixtool play`.
#pragma once
#include <string>

#include "tests/support/builders.h"
#include "tests/support/builders_containers.h"

namespace toolfixture {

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

// A 1 x 1 32-bit image record.
inline fixture::Bytes image32() {
    return fixture::shprecord(0x7D, 1, 1, {10, 20, 30, 40});
}

} // namespace toolfixture
