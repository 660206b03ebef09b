// The palette files of the working directory (and of the start folder and dropped folders)
// and the palette choice that colours 8-bit
// images: the image's own palette ("Internal") or one of the files.
//
// Public names: PaletteFile, palfileslots, palfiles, palchoice, palettewildcard, loadpalettes,
// addpalettes, addpalettefiles, choosepalette, drawpalline, freepalettes, applypalette.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DecodedImage;

struct PaletteFile {
    char* name;     // 256-byte block; null in an unused slot
    uint8_t* bytes; // the file's bytes; null ends the table
    int32_t size;
    uint64_t device, inode; // the file as the system knows it: one file is never taken twice
};

// The last slot is never filled, so the table always ends inside it: at most 255 files.
constexpr int32_t palfileslots = 256;

extern PaletteFile palfiles[palfileslots];
extern int16_t palchoice; // -1: the image's own palette; n >= 0: palfiles[n]

// The names of palette files, as the folder searches match them (any case).
constexpr const char* palettewildcard = "*.PAL";

// Reads every file of the working directory whose name ends in ".PAL" (any case) into the
// table, ordered by name ignoring case, and chooses the image's own palette.
void loadpalettes();
// Adds the palette files of another folder (the start folder, a dropped folder) after those
// found before, ordered by name among themselves. A file found before (the same device and
// inode, through another folder or name) is not added again; another file of a name found
// before is.
void addpalettes(const char* folder);
// The same for the files of folder that a read of it already found (names as it holds them, in
// its order), so that the folder need not be read again.
void addpalettefiles(const char* folder, const std::vector<std::string>& names);
// Releases the table (the program itself keeps it until it ends; tests start afresh).
void freepalettes();
// Sets the working palette of the decoded image from the choice, after stepping the choice on
// when advance is set, and redraws the palette line.
void choosepalette(int16_t advance);
// Sets the working palette of a decoded record from the current choice, as choosepalette
// does for decoded, and draws nothing.
void applypalette(DecodedImage* image);
// Header line 3 of the list panel: the name of the chosen palette.
void drawpalline();
