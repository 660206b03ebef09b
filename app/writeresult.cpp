/*
 * Words a write's outcome as text, joining the file name, the fixed message and, for a non-zero
 * error, strerror's reason.
 */
#include "app/writeresult.h"

#include <cstring>

const char* failuremessage(WriteFailure failure) {
    switch (failure) {
    case WriteFailure::none:
        return "";
    case WriteFailure::openerror:
        return "Couldn't open file";
    case WriteFailure::onlypng:
        return "Only PNG supports 24 bit images";
    case WriteFailure::writeerror:
        break;
    }
    // writeerror arrives here, as would a value outside the enumerators, so the result is never
    // null.
    return "Write error";
}

std::string failureline(const char* filename, const WriteResult& result) {
    std::string line = std::string(filename) + ": " + failuremessage(result.failure);
    if (result.error) line += std::string(": ") + strerror(result.error);
    return line;
}
