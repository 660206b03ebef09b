// What writing a file came to: written, refused, or failed with the system's reason. Every
// writer of the application returns it, except writepng and writepcx, which keep their 1/0.
// Public names: WriteFailure, WriteResult, writedone, writefailed, failuremessage, failureline.
#pragma once
#include <string>

// Why a file was not written. The texts are the export's own messages.
enum class WriteFailure { none, writeerror, openerror, onlypng };

struct WriteResult {
    WriteFailure failure;
    int error; // the system's reason (errno) for a failed open, write or commit; else 0
};

constexpr WriteResult writedone = {WriteFailure::none, 0};

// A write error, with the system's reason when there is one (0 when there is none).
inline WriteResult writefailed(int error) {
    return {WriteFailure::writeerror, error};
}

// The export's message for a failure: "Write error", "Couldn't open file" or "Only PNG
// supports 24 bit images"; "" for none.
const char* failuremessage(WriteFailure failure);
// A failure as a line of text: the file, the message and the system's reason when there is one.
std::string failureline(const char* filename, const WriteResult& result);
