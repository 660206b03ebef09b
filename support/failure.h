// The error style of the functions beyond the named interfaces (the writers, the container
// layouts, the manifest, pixtool's helpers): 1 (or true) on success; 0 (or false) with the
// reason, naming what failed, in *error when the caller asked for it. Results go to
// out-parameters, so that no empty result has to stand for a failure.
// Public names: fail.
#pragma once
#include <string>

// Sets the reason and gives the failure result: return fail(error, "what went wrong").
inline bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}
