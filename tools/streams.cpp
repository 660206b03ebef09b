/*
 * Moves whole inputs and outputs between the operands of a command and memory. Reading goes
 * through readstdin or readfile, which both refuse data over the caller's limit; writing takes a
 * handle from openoutput, sends the pieces through it and commits by closing it. holdstdin builds
 * on readstdin and copies the bytes to a memory file that can be opened by name. Failures come
 * back as false, 0 or null with the reason in *error, and errno is cleared before an open so that
 * an older value is not taken for its reason.
 */
#include "tools/streams.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "codecs/streamheader.h"
#include "support/failure.h"
#include "support/files.h"

namespace {

std::string sizetext(size_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
        // at i = 1 (6 left) and i = 4 (3 left), giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string toolarge(const std::string& name, size_t limit) {
    if (limit == streamlargest)
        return name + ": larger than a stream can hold (" + sizetext(limit) + " bytes)";
    return name + ": more than " + sizetext(limit) + " bytes, the most it may hold";
}

// Standard input read up to one byte past limit, so that more than limit is seen without
// reading an endless stream to its end.
bool readstdin(size_t limit, std::vector<uint8_t>* out, std::string* error) {
    if (isatty(STDIN_FILENO))
        return fail(error, "-: standard input is a terminal; pipe the data in");
    out->clear();
    uint8_t chunk[65536];
    for (;;) {
        // out never holds more than limit bytes here, so room is at least 1 and a read of 0 means
        // the end of input. With limit 10 and 10 bytes held, one more byte is asked for, and
        // getting it proves the input too large. limit must be below SIZE_MAX, or the sum wraps to
        // 0.
        const size_t room = limit + 1 - out->size();
        const ssize_t n = read(STDIN_FILENO, chunk, room < sizeof chunk ? room : sizeof chunk);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(error, std::string("-: ") + strerror(errno));
        }
        if (out->size() + (size_t)n > limit) return fail(error, toolarge("-", limit));
        // A stream without end under a memory limit runs out of memory before the limit.
        try {
            out->insert(out->end(), chunk, chunk + n);
        } catch (const std::bad_alloc&) {
            return fail(error, std::string("-: ") + strerror(ENOMEM));
        }
    }
}

// Fails as the open did, errno kept for the caller (0 when the name is no regular file).
bool failedopen(const char* path, std::string* error) {
    // Saved first, since building the message may change errno.
    const int why = errno;
    fail(error, std::string(path) + ": " + (why ? strerror(why) : "not a regular file"));
    errno = why;
    return false;
}

// The whole of an open file, which it closes.
bool readall(FileHandle* file, const char* path, size_t limit, std::vector<uint8_t>* out,
             std::string* error) {
    const uint32_t size = filesize(file);
    // Checked before the resize, so a file over the limit costs no memory.
    if (size > limit) {
        fileclose(file);
        return fail(error, toolarge(path, limit));
    }
    out->resize(size);
    const uint32_t got = size ? fileread(file, out->data(), size) : 0;
    // Bytes from before and after a change would make a file that never was.
    const bool unchanged = fileunchanged(file);
    // Closed only after fileunchanged has used the handle, and before either check below can
    // return.
    fileclose(file);
    if (!unchanged) return fail(error, std::string(path) + ": changed while it was read");
    if (got != size) return fail(error, std::string(path) + ": the file could not be read whole");
    return true;
}

bool readfile(const char* path, bool nolink, size_t limit, std::vector<uint8_t>* out,
              std::string* error) {
    errno = 0;
    FileHandle* file = nolink ? fileopennolink(path) : fileopen(path, 0);
    if (!file) return failedopen(path, error);
    const bool read = readall(file, path, limit, out, error);
    errno = 0; // the open did not fail
    return read;
}

} // namespace

bool isstdstream(const char* operand) {
    return operand && strcmp(operand, "-") == 0;
}

std::string streamname(const char* operand, bool output) {
    // Unlike isstdstream, this needs a non-null operand, as a string is built from it.
    return isstdstream(operand) && output ? "standard output" : operand;
}

int16_t readinput(const char* operand, size_t limit, std::vector<uint8_t>* out,
                  std::string* error) {
    const bool read = isstdstream(operand) ? readstdin(limit, out, error)
                                           : readfile(operand, false, limit, out, error);
    return read ? 1 : 0;
}

int16_t readnolink(const char* path, size_t limit, std::vector<uint8_t>* out, std::string* error) {
    return readfile(path, true, limit, out, error) ? 1 : 0;
}

FileHandle* openoutput(const char* operand, std::string* error) {
    if (isstdstream(operand) && isatty(STDOUT_FILENO)) {
        fail(error, "refusing to write binary data to a terminal");
        return nullptr;
    }
    errno = 0;
    FileHandle* file = isstdstream(operand) ? filestandardoutput() : fileopen(operand, 1);
    if (!file) fail(error, streamname(operand, true) + ": " + strerror(errno ? errno : EINVAL));
    return file;
}

int16_t writeoutput(const char* operand, std::span<const std::span<const uint8_t>> pieces,
                    std::string* error) {
    FileHandle* file = openoutput(operand, error);
    if (!file) return 0;
    const std::string name = streamname(operand, true);
    // filewrite counts in 32 bits; larger pieces go out in parts.
    constexpr size_t part = 1u << 30;
    for (std::span<const uint8_t> piece : pieces) {
        for (size_t done = 0; done < piece.size();) {
            // At most 1 GiB, so the cast loses nothing: a piece of 2.5 GiB goes out as 1, 1 and
            // 0.5 GiB.
            const uint32_t n = (uint32_t)std::min(part, piece.size() - done);
            if (filewrite(file, piece.data() + done, n) == n) {
                done += n;
                continue;
            }
            // Kept before filediscard, which may change errno.
            const int why = errno;
            filediscard(file);
            return fail(error, name + ": " + strerror(why ? why : EIO));
        }
    }
    if (!fileclose(file)) return fail(error, name + ": " + strerror(errno ? errno : EIO));
    return 1;
}

HeldInput::~HeldInput() {
    if (fd >= 0) close(fd);
}

int16_t holdstdin(size_t limit, HeldInput* held, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!readstdin(limit, &bytes, error)) return 0;
    // Empty input is an error here, while readinput accepts it.
    if (bytes.empty()) return fail(error, "-: nothing on standard input");
    // held must be fresh: a descriptor already in it would be overwritten without being closed. If
    // a later step fails, the destructor closes this one.
    held->fd = memfd_create("standard input", MFD_CLOEXEC);
    if (held->fd < 0) return fail(error, std::string("-: ") + strerror(errno));
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(held->fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as a failure too, or the loop could go on forever.
        if (n <= 0) return fail(error, std::string("-: ") + strerror(errno ? errno : EIO));
        done += (size_t)n;
    }
    // Opening this name gives a new file offset, so each reader starts at byte 0 although fd
    // itself stands at the end.
    held->path = "/proc/self/fd/" + std::to_string(held->fd);
    return 1;
}
