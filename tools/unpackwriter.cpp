/*
 * Makes an unpacked tree's folders and files strictly in the order asked for, while helper threads
 * turn pixels into PNG bytes. Each request becomes a FileOp that is made at once or joins the
 * waiting queue behind a picture still being encoded; later calls, and finishwrites at the end,
 * drain that queue from its front. The calling thread alone touches the disk, the queue and the
 * failure state. The lock covers what the helpers share: the untaken jobs, each job's done flag
 * and the ending flag. Call startwriter first, then the write functions, then finishwrites, and
 * takeback after a failure.
 */
#include "tools/unpackwriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/compose.h"
#include "app/pngwriter.h"
#include "support/files.h"

namespace {

// The walk runs ahead of the files by at most this many pictures per helper, and this many bytes
// of files copied to wait for their turn; past either it waits for the oldest picture.
constexpr size_t picturesahead = 4;
constexpr size_t bytesahead = 64 << 20;

// Leaves a failed encode in the job's flag, to be reported when the picture's turn comes, so
// failures keep file order. The pixels are freed here because the job itself lives on until its
// level's manifest has hashed the PNG.
void encode(PngJob& job) {
    job.encoded = writepngbytes(&job.png, job.pixels.data(), job.width, job.height, job.depth,
                                job.palette, job.alpha.empty() ? nullptr : job.alpha.data())
                      .failure == WriteFailure::none;
    std::vector<uint8_t>().swap(job.pixels);
    std::vector<uint8_t>().swap(job.alpha);
}

// Encodes outside the lock, so helpers work side by side. Jobs are taken oldest first, the order
// in which the writing thread waits for them.
void help(UnpackWriter* w) {
    std::unique_lock<std::mutex> hold(w->lock);
    for (;;) {
        w->work.wait(hold, [&] { return w->ending || !w->untaken.empty(); });
        if (w->untaken.empty()) return;
        std::shared_ptr<PngJob> job = std::move(w->untaken.front());
        w->untaken.pop_front();
        hold.unlock();
        encode(*job);
        hold.lock();
        // Set under the lock after encoding, so a thread that has seen done there may read the PNG
        // without locking.
        job->done = true;
        w->encoded.notify_one();
    }
}

// Drops jobs nobody took, so each helper stops after the picture in hand. A second call, from the
// destructor after finishwrites, finds no threads to join.
void endhelpers(UnpackWriter& w) {
    {
        std::lock_guard<std::mutex> hold(w.lock);
        w.ending = true;
        w.untaken.clear();
    }
    w.work.notify_all();
    for (std::thread& t : w.helpers)
        t.join();
    w.helpers.clear();
}

// Clearing the queue destroys the FileOp being made, so text comes by value and callers must not
// touch their op afterwards. The made list stays for takeback.
bool failwith(UnpackWriter& w, std::string text) {
    w.failed = true;
    w.error = std::move(text);
    w.waiting.clear();
    w.waitingpictures = w.waitingbytes = 0;
    return false;
}

// Every file is new in a folder the unpack made or found empty, so it is written under its own
// name at once: nothing can be in its way to keep or to follow.
bool save(UnpackWriter& w, const std::string& path, std::span<const uint8_t> bytes) {
    if (!writewholefile(path.c_str(), bytes.data(), bytes.size(), writenew))
        return failwith(w, path + ": " + strerror(errno));
    w.made.paths.push_back(path);
    notebatchfile(w.made.folders, path);
    return true;
}

bool make(UnpackWriter& w, FileOp& op) {
    switch (op.kind) {
    case FileOp::Kind::folder:
        if (mkdir(op.path.c_str(), 0777) != 0) return failwith(w, op.path + ": " + strerror(errno));
        w.made.paths.push_back(op.path);
        return true;
    case FileOp::Kind::file:
        return save(w, op.path, op.bytes);
    case FileOp::Kind::picture:
        if (!op.picture->encoded)
            return failwith(w, op.path + ": the picture could not be encoded");
        return save(w, op.path, op.picture->png);
    case FileOp::Kind::manifest:
        break;
    }
    // The level's pictures were queued before this manifest, so their PNGs are finished by now.
    for (const auto& [index, job] : op.hashes)
        op.manifest->items[index].pnghash = filehash(job->png.data(), job->png.size());
    const std::string text = writemanifest(*op.manifest);
    return save(w, op.path, std::span<const uint8_t>((const uint8_t*)text.data(), text.size()));
}

bool ready(UnpackWriter& w, const FileOp& op) {
    if (op.kind != FileOp::Kind::picture || w.helpers.empty()) return true;
    std::lock_guard<std::mutex> hold(w.lock);
    return op.picture->done;
}

void awaitpicture(UnpackWriter& w, const PngJob& job) {
    std::unique_lock<std::mutex> hold(w.lock);
    w.encoded.wait(hold, [&] { return job.done; });
}

// Makes the waiting files in order while they can be made; with wait, until none waits.
void drain(UnpackWriter& w, bool wait) {
    while (!w.failed && !w.waiting.empty()) {
        FileOp& op = w.waiting.front();
        if (!ready(w, op)) {
            if (!wait) return;
            awaitpicture(w, *op.picture);
        }
        // On failure op is already gone with the queue.
        if (!make(w, op)) return;
        if (op.kind == FileOp::Kind::picture) --w.waitingpictures;
        w.waitingbytes -= op.bytes.size();
        w.waiting.pop_front();
    }
}

// Queues op behind the files waiting, or makes it at once when none waits and it is ready.
bool queue(UnpackWriter& w, FileOp op) {
    if (w.failed) return false;
    if (w.waiting.empty() && ready(w, op)) return make(w, op);
    if (op.kind == FileOp::Kind::picture) ++w.waitingpictures;
    w.waitingbytes += op.bytes.size();
    w.waiting.push_back(std::move(op));
    drain(w, false);
    // After a drain the front can only be an unfinished picture. With 2 helpers the limit is 8, so
    // a ninth waiting picture blocks the walk until the oldest is done.
    while (!w.failed &&
           (w.waitingpictures > picturesahead * w.helpers.size() || w.waitingbytes > bytesahead)) {
        FileOp& front = w.waiting.front();
        if (front.kind == FileOp::Kind::picture) awaitpicture(w, *front.picture);
        drain(w, false);
    }
    return !w.failed;
}

} // namespace

UnpackWriter::~UnpackWriter() {
    endhelpers(*this);
}

// 1 core gives 0 helpers, 4 give 4, 16 give 8.
int32_t pngencoders(int32_t cores) {
    return cores <= 1 ? 0 : std::min(cores, mostpngencoders);
}

void startwriter(UnpackWriter& w, int32_t helpers) {
    for (int32_t i = 0; i < helpers; ++i)
        w.helpers.emplace_back(help, &w);
}

bool writefolder(UnpackWriter& w, const std::string& path) {
    FileOp op{FileOp::Kind::folder, path, {}, {}, {}, {}};
    return queue(w, std::move(op));
}

bool writefile(UnpackWriter& w, const std::string& path, std::span<const uint8_t> bytes) {
    if (w.failed) return false;
    // Written at once from where the bytes lie when nothing waits; copied only to wait.
    if (w.waiting.empty()) return save(w, path, bytes);
    // The caller frees the item's bytes after this returns, so a waiting file needs its own copy.
    FileOp op{
        FileOp::Kind::file, path, std::vector<uint8_t>(bytes.begin(), bytes.end()), {}, {}, {}};
    return queue(w, std::move(op));
}

bool writepicture(UnpackWriter& w, const std::string& path, std::shared_ptr<PngJob>* out) {
    if (w.failed) return false;
    auto job = std::make_shared<PngJob>();
    const size_t pixels = (size_t)decoded.imgwidth * (size_t)decoded.imgheight;
    job->width = decoded.imgwidth;
    job->height = decoded.imgheight;
    job->depth = decoded.depth;
    if (decoded.pixels)
        job->pixels.assign(decoded.pixels, decoded.pixels + pixels * (size_t)decoded.depth);
    if (decoded.alpha) job->alpha.assign(decoded.alpha, decoded.alpha + pixels);
    exportpalette(decoded, job->palette);
    *out = job;
    if (w.helpers.empty()) {
        encode(*job);
        job->done = true;
    } else {
        {
            std::lock_guard<std::mutex> hold(w.lock);
            w.untaken.push_back(job);
        }
        w.work.notify_one();
    }
    FileOp op{FileOp::Kind::picture, path, {}, std::move(job), {}, {}};
    return queue(w, std::move(op));
}

bool writemanifestfile(UnpackWriter& w, const std::string& path, Manifest m,
                       std::vector<std::pair<size_t, std::shared_ptr<PngJob>>> hashes) {
    FileOp op{FileOp::Kind::manifest, path, {}, {}, std::make_unique<Manifest>(std::move(m)),
              std::move(hashes)};
    return queue(w, std::move(op));
}

// Draining must come first: ending the helpers discards untaken jobs, and a wait for one of those
// would never return.
bool finishwrites(UnpackWriter& w) {
    drain(w, true);
    endhelpers(w);
    return !w.failed;
}

void takeback(Made& made) {
    // unlink fails on a folder, which rmdir then removes.
    for (auto it = made.paths.rbegin(); it != made.paths.rend(); ++it)
        if (unlink(it->c_str()) != 0) rmdir(it->c_str());
    made.paths.clear();
}
