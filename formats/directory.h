// Container directories read from their bytes: for each container kind that the viewer enters
// (BIGF, SHP, C0 FB, .qpp/.ppv) the items' names, offsets and sizes in directory order, and for
// an ORIP file its name table. These are the only parsers of the layouts: the viewer's lists
// (formats/listing.h) and the layouts written back (formats/layouts.h) are both made from what
// they read. Pure functions of the bytes, with no file access.
//
// Public names: LayoutKind, bigfheadersize, shpheadersize, c0fbheadersize, qppheadersize,
// shpplacesize, oripheadersize, oriprecordsize, oripnameat, oripcountat, oripfirstat,
// DirectoryItem, Directory, detectlayout, DirectoryReach, readdirectory, OripDirectory,
// readoripdirectory,
// bytesinside, shownname, endswithname.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class LayoutKind : uint8_t { none, bigf, shp, c0fb, qpp };

// The fixed headers and records of the layouts, which their writers lay out again.
constexpr size_t bigfheadersize = 16, shpheadersize = 16, c0fbheadersize = 6, qppheadersize = 6;
constexpr size_t shpplacesize = 8; // four name bytes, a 32-bit offset
constexpr size_t oripheadersize = 56, oriprecordsize = 24;
constexpr size_t oripnameat = 12, oripcountat = 48, oripfirstat = 52; // header fields

struct DirectoryItem {
    // The directory's bytes: up to the terminating zero for BIGF and C0 FB (to the end of the
    // data when there is none), four bytes for SHP and .qpp/.ppv, unterminated.
    std::string name;
    int64_t offset; // where the item's bytes start, as the directory gives it (read signed)
    int64_t size;   // how many bytes it takes, never negative for SHP and .qpp/.ppv
};

struct Directory {
    std::vector<DirectoryItem> items; // directory order
    int64_t end = 0;                  // where the header and directory end
    // How many of the first items the viewer considers (SHP and .qpp/.ppv, whose items it
    // sizes from the first listable entries only); every item for BIGF and C0 FB.
    int64_t viewed = 0;
    // 0 when the directory was read whole. Otherwise the bytes given ended before it: at least
    // this many bytes (more than were given) from the container's start are needed.
    int64_t needed = 0;
};

// The container kind the data source would enter, from the unpacked bytes and the entry's
// name (.qpp/.ppv lists have no signature). An ORIP file is not listed here: it holds no items
// of its own.
LayoutKind detectlayout(const uint8_t* data, size_t size, const char* name);
// How much of a directory is read: all of it (for the layouts), or only what the viewer's list
// can hold, so that a huge or lying directory costs no more than a full list: no SHP entry past
// the first mostentries, no BIGF or C0 FB entry past the mostentries-th with a name, and names
// kept to the 63 bytes that are shown.
enum class DirectoryReach : uint8_t { whole, list };
// The directory of a container of kind and of size bytes, of which the first available are in
// data. What the viewer would not list is not read either.
Directory readdirectory(LayoutKind kind, const uint8_t* data, size_t available, size_t size,
                        DirectoryReach reach = DirectoryReach::whole);

// An ORIP file: a 56-byte header, 24-byte name records, then the file's own name.
struct OripDirectory {
    std::string filename; // the text at the header's name offset, up to its zero
    // Each record's text, empty ones included: up to its zero, at most 63 bytes, running on
    // into the next record when the record holds no zero. Records are read while they start
    // inside the data.
    std::vector<std::string> names;
};
OripDirectory readoripdirectory(const uint8_t* data, size_t size);

// How many of an item's bytes the data source hands over from a container of containersize
// bytes: an item whose offset or size runs past the end is cut to what is there, one that
// starts outside it or has no size has none.
int64_t bytesinside(int64_t offset, int64_t size, int64_t containersize);

// The item's name as the viewer lists it: up to its first zero byte, at most 63 characters.
std::string shownname(const std::string& name);
// True when text is longer than four characters and ends in the four-character suffix,
// ignoring case.
bool endswithname(const char* text, const char* suffix);
