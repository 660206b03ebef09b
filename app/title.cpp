/*
 * Builds the window title from the entered levels' names and the state of the view. showplace
 * reads the shared decoded image, zoom and fit mode and hands them to placetitle, which only
 * assembles text. foldername stands apart and shortens a folder path to a name.
 */
#include "app/title.h"

#include <unistd.h>

#include <climits>
#include <cstring>

#include "app/view.h"
#include "formats/image.h"
#include "screen/display.h"
#include "support/nametext.h"
#include "support/version.h"

namespace {

constexpr const char* dash = " \u2014 ";  // em dash
constexpr const char* arrow = " \u203A "; // single right-pointing angle quotation mark

} // namespace

std::string foldername(const char* path) {
    char here[PATH_MAX];
    if (!path[0]) path = getcwd(here, sizeof here) ? here : ".";
    size_t end = strlen(path);
    // Stopping at 1 keeps a lone slash, which the start == end case returns. For "/data/in/" end
    // drops to 8 and start to 6, giving "in".
    while (end > 1 && path[end - 1] == '/')
        --end;
    size_t start = end;
    while (start > 0 && path[start - 1] != '/')
        --start;
    if (start == end) return std::string(path, end); // "/" itself
    return std::string(path + start, end - start);
}

namespace {

std::string zoomtext(int16_t zoom) {
    // Negative zooms are sampling steps, so -2 reads as one half.
    if (zoom < 0) return "1/" + std::to_string(-zoom) + "\u00D7";
    return std::to_string(zoom) + "\u00D7";
}

} // namespace

std::string placetitle(const char* const* names, int32_t count, int16_t imageshown,
                       int16_t zoomfactor, int16_t fit, int16_t scale) {
    std::string title = versiontext();
    for (int32_t i = 0; i < count; i++) {
        title += i == 0 ? dash : arrow;
        title += nametotitle(names[i], strlen(names[i]));
    }
    if (imageshown) title += dash + zoomtext(zoomfactor) + (fit ? " fit" : "");
    title += std::string(dash) + "scale " + std::to_string(scale);
    return title;
}

void showplace(const char* const* names, int32_t count, int16_t viewshown) {
    setdisplaytitle(placetitle(names, count, viewshown && decoded.display != nullptr, zoom, fitmode,
                               displayscale())
                        .c_str());
}
