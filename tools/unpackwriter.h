// The files of pixtool unpack, made on its one thread in the order the walk asks for them,
// while the PNGs of its pictures are encoded on helper threads. A file that waits for a picture
// holds back every file after it, so the files, the first failure and what a failure takes back
// are those of writing each at once; with no helpers everything is written at once.
// Public names: Made, PngJob, UnpackWriter, mostpngencoders, pngencoders, startwriter,
// writefolder, writefile, writepicture, writemanifestfile, finishwrites, takeback.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "formats/image.h"
#include "formats/manifest.h"
#include "support/files.h"

// What an unpack made, in the order it made it, so that a failed one takes it all back.
struct Made {
    std::vector<std::string> paths;
    BatchFolders folders;
};

// A picture to encode: the decoded image copied out of the one decoder, and its PNG once made.
struct PngJob {
    std::vector<uint8_t> pixels, alpha;
    int16_t width = 0, height = 0, depth = 0;
    PaletteEntry palette[paletteentries];
    std::vector<uint8_t> png;
    bool encoded = false;
    bool done = false; // under the writer's lock once helpers run
};

// A file waiting for its turn.
struct FileOp {
    enum class Kind : uint8_t { folder, file, picture, manifest } kind;
    std::string path;
    std::vector<uint8_t> bytes;
    std::shared_ptr<PngJob> picture;
    // A manifest's text is made in its turn, when the pictures of its level are encoded; each
    // of them gives the hash of the item at its index.
    std::unique_ptr<Manifest> manifest;
    std::vector<std::pair<size_t, std::shared_ptr<PngJob>>> hashes;
};

// The most helper threads that encode PNGs: zlib's share of an unpack is spread over them by
// then, and the one thread that writes the files is the limit.
constexpr int32_t mostpngencoders = 8;

struct UnpackWriter {
    Made made;
    std::string error; // the first failure; nothing is written after it
    bool failed = false;
    std::deque<FileOp> waiting; // in the order they are to be made
    size_t waitingpictures = 0;
    size_t waitingbytes = 0;
    // The helpers and the pictures not taken yet.
    std::mutex lock;
    std::condition_variable work, encoded;
    std::deque<std::shared_ptr<PngJob>> untaken;
    bool ending = false;
    std::vector<std::thread> helpers;
    ~UnpackWriter();
};

// The helpers for a machine of cores processors: none on one.
int32_t pngencoders(int32_t cores);
void startwriter(UnpackWriter& w, int32_t helpers);

// Each is false once the writer failed, so that the walk can stop; the failure is in w.error.
bool writefolder(UnpackWriter& w, const std::string& path);
bool writefile(UnpackWriter& w, const std::string& path, std::span<const uint8_t> bytes);
// The decoded image as a PNG at path; the job is the manifest's to hash.
bool writepicture(UnpackWriter& w, const std::string& path, std::shared_ptr<PngJob>* job);
bool writemanifestfile(UnpackWriter& w, const std::string& path, Manifest m,
                       std::vector<std::pair<size_t, std::shared_ptr<PngJob>>> hashes);
// Makes every file still waiting and ends the helpers; false when anything failed.
bool finishwrites(UnpackWriter& w);
// Removes what the unpack made, newest first, so each folder is empty when its turn comes.
void takeback(Made& made);
