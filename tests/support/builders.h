// Fixture builders shared by the tests: bytes built in code, temporary files and folders, and
// in-memory entry chains.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "formats/entry.h"

namespace fixture {

using Bytes = std::vector<uint8_t>;

// Appends fields in either byte order.
struct ByteWriter {
    Bytes bytes;
    ByteWriter& u8(uint32_t v);
    ByteWriter& le16(uint32_t v);
    ByteWriter& le24(uint32_t v);
    ByteWriter& le32(uint32_t v);
    ByteWriter& be16(uint32_t v);
    ByteWriter& be24(uint32_t v);
    ByteWriter& be32(uint32_t v);
    ByteWriter& text(const std::string& s);    // without terminator
    ByteWriter& cstring(const std::string& s); // with its terminating zero
    ByteWriter& raw(const Bytes& b);
    ByteWriter& raw(std::initializer_list<uint8_t> b);
    ByteWriter& fill(size_t count, uint8_t value);
    size_t size() const { return bytes.size(); }
};

// A fresh empty folder under the system's temporary folder, removed with all it holds when
// the object goes.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name, const Bytes& contents) const; // returns its path
    std::string folder(const std::string& name) const;                      // returns its path
};

void writefile(const std::string& path, const Bytes& contents);
Bytes readfile(const std::string& path);

// An entry for a file on disk as the directory scan makes it (tagged by its first bytes).
Entry fileentry(const std::string& path);

// Runs a command line through the shell; returns its exit status and captures its output.
struct CommandResult {
    int status;
    std::string out;
    std::string err;
};
CommandResult runcommand(const std::string& commandline);

} // namespace fixture
