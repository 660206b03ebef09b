/*
 * Builds test input and runs programs on it. ByteWriter calls chain, each appending to one byte
 * vector, and the wider fields are made from the narrower ones, so u8 alone cuts a value to a
 * byte. The resulting bytes go to disk through TempDir, whose folder lives as long as the object,
 * and can be read back as an entry or by a command run through the shell.
 */
#include "tests/support/builders.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "formats/tags.h"

namespace fixture {

// Keeps the low 8 bits, so callers pass shifted values unmasked: le16(0x1234) appends 0x34, then
// 0x12.
ByteWriter& ByteWriter::u8(uint32_t v) {
    bytes.push_back((uint8_t)v);
    return *this;
}
ByteWriter& ByteWriter::le16(uint32_t v) {
    return u8(v).u8(v >> 8);
}
ByteWriter& ByteWriter::le24(uint32_t v) {
    return u8(v).u8(v >> 8).u8(v >> 16);
}
ByteWriter& ByteWriter::le32(uint32_t v) {
    return le16(v).le16(v >> 16);
}
ByteWriter& ByteWriter::be16(uint32_t v) {
    return u8(v >> 8).u8(v);
}
ByteWriter& ByteWriter::be24(uint32_t v) {
    return u8(v >> 16).u8(v >> 8).u8(v);
}
ByteWriter& ByteWriter::be32(uint32_t v) {
    return be16(v >> 16).be16(v);
}
ByteWriter& ByteWriter::text(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
}
ByteWriter& ByteWriter::cstring(const std::string& s) {
    return text(s).u8(0);
}
ByteWriter& ByteWriter::raw(const Bytes& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
}
ByteWriter& ByteWriter::raw(std::initializer_list<uint8_t> b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
}
ByteWriter& ByteWriter::fill(size_t count, uint8_t value) {
    bytes.insert(bytes.end(), count, value);
    return *this;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pixscope-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs a writable buffer ending in zero. On
    // failure path stays empty and the destructor removes nothing.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    path = mkdtemp(buffer.data()) ? buffer.data() : "";
}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

std::string TempDir::file(const std::string& name, const Bytes& contents) const {
    std::string full = path + "/" + name;
    // The name may hold subfolders, which an output stream does not create.
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    writefile(full, contents);
    return full;
}

std::string TempDir::folder(const std::string& name) const {
    std::string full = path + "/" + name;
    std::filesystem::create_directories(full);
    return full;
}

void writefile(const std::string& path, const Bytes& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write((const char*)contents.data(), (std::streamsize)contents.size());
}

Bytes readfile(const std::string& path) {
    // A file that cannot be opened reads as empty.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Entry fileentry(const std::string& path) {
    Entry entry;
    memset(&entry, 0, sizeof entry);
    SETTEXT(entry.path, path.c_str());
    std::string name = std::filesystem::path(path).filename().string();
    SETTEXT(entry.name, name.c_str());
    Bytes contents = readfile(path);
    // At most four bytes are copied, so a shorter file leaves zeros after its contents.
    uint8_t first[8] = {0};
    memcpy(first, contents.data(), std::min<size_t>(contents.size(), 4));
    entry.size = (int32_t)contents.size();
    tagentry(&entry, first, entry.path);
    return entry;
}

static std::string slurp(const std::string& path) {
    Bytes b = readfile(path);
    return std::string(b.begin(), b.end());
}

CommandResult runcommand(const std::string& commandline) {
    TempDir capture;
    std::string outpath = capture.path + "/out", errpath = capture.path + "/err";
    // The empty standard input keeps a command that reads it from waiting. In a pipeline the
    // appended redirections belong to its last command.
    std::string full = commandline + " >" + outpath + " 2>" + errpath + " </dev/null";
    int raw = std::system(full.c_str());
    CommandResult result;
    // Death by a signal becomes 128 plus its number, so signal 9 gives 137.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    result.out = slurp(outpath);
    result.err = slurp(errpath);
    return result;
}

} // namespace fixture
