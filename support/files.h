// File wrappers shared by the application side (basefileopen) and the data side (fileopen,
// fileseek). A file is an opaque handle; null means no file.
//
// Writing is safe: a file opened for writing (writenew aside) is a hidden temporary
// ".NAME.XXXXXX" beside its target, and only fileclose puts it in place, by a rename after the
// last byte was written. Until then the target stays as it was; filediscard, a failed write or
// a failed close leave it so and remove the temporary. A write whose target (followed through
// symbolic links) is a file open for reading is refused at the open and again before the
// rename, so nothing the program reads is ever replaced under it. A refusal sets errno to
// EBUSY. When the rename replaces a file that was there, the temporary is synced before it and
// the folder after it, so a power loss leaves the old file or the new one; new files are not
// synced one by one.
// Public names: FileHandle, basedir, writenamed, writebatch, writenew, fileopen, fileopennolink,
// basefileopen, fileclose, filediscard, fileread, filewrite, fileseek, filesize, fileunchanged,
// filemap, fileunmap, filestandardoutput, writewholefile, BatchFolders, notebatchfile,
// endbatchfolders, endbatchfolder, printstale, setwritefailure, filesyncs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct FileHandle; // opaque

// Program-wide directory prefix for basefileopen; start-up allocates it (1000 bytes).
extern char* basedir;

// The forwrite values of fileopen (0 opens for reading). A target the user named whole is
// written through a symbolic link, as cp does. A name a batch made from an archive's data never
// follows one: the new file replaces the link itself and its target is untouched; a folder, or
// a link to one, in the way is refused (EISDIR).
// A batch that writes into a folder of its own making (new, or found empty), which is removed
// whole when the batch fails, writes its files under their own names (writenew): each is a new
// file made at once, refused (EEXIST) when anything at all has that name, and removed when its
// write fails or is cancelled; it needs no temporary, since nothing is there to keep.
constexpr int16_t writenamed = 1;
constexpr int16_t writebatch = 2;
constexpr int16_t writenew = 3;

// Opening for reading takes regular files only: a folder, pipe or device is refused at once,
// with errno 0.
FileHandle* fileopen(const char* name, int16_t forwrite);
// Opens for reading as fileopen does, but not through a symbolic link: a name that is one
// itself is refused with errno ELOOP (links on the way to it are followed).
FileHandle* fileopennolink(const char* name);
FileHandle* basefileopen(const char* name, int16_t forwrite);
// Closes a handle. For a write handle this commits: 1 only when every write succeeded, the
// close succeeded and the temporary was renamed onto its target; otherwise the temporary is
// removed, the target is left as it was and errno says why. A target that already is a regular
// file (of one name) holding exactly the bytes written, all of them still in the handle's
// buffer, is left as it is: the temporary is removed and the result is 1.
int16_t fileclose(FileHandle* handle);
// Cancels a write: the temporary is removed and the target left as it was. A read handle is
// simply closed. Null is ignored.
void filediscard(FileHandle* handle);
uint32_t fileread(FileHandle* handle, void* buffer, uint32_t count);
uint32_t filewrite(FileHandle* handle, const void* buffer, uint32_t count);
void fileseek(FileHandle* handle, int32_t distance, int16_t mode);
uint32_t filesize(FileHandle* handle);
// Of a file opened for reading: 1 when its size and modification time are still those it had
// when it was opened, 0 when it changed since (or the handle is none).
int16_t fileunchanged(FileHandle* handle);

// The first size bytes of a file opened for reading, mapped read-only: the pages come straight
// from the system's file cache, with no copy. Null when the file cannot be mapped (or is now
// shorter than size). Released with fileunmap(bytes, size).
const uint8_t* filemap(FileHandle* handle, uint32_t size);
void fileunmap(const uint8_t* bytes, uint32_t size);
// A write handle on the process's standard output: writes go straight out, fileclose reports
// whether all of them succeeded (standard output itself stays open), filediscard only drops
// the handle. Null when it cannot be had.
FileHandle* filestandardoutput();

// Writes a whole block as the file name through the same safe path. 1 when it is in place.
int16_t writewholefile(const char* name, const void* bytes, size_t size,
                       int16_t forwrite = writenamed);

// The folders a batch wrote into, with the names it wrote in each. At its end the batch syncs
// each folder once (its new files were not synced one by one) and tells of temporaries of its
// own names that an earlier, killed run left: they are never removed on a guess, since another
// process may be writing them.
struct BatchFolders {
    std::map<std::string, std::set<std::string>> names; // folder (with its '/') -> file names
};
void notebatchfile(BatchFolders& folders, const std::string& path);
// Syncs the folders and writes one line on standard error for each stale temporary found;
// returns how many were found.
int32_t endbatchfolders(BatchFolders& folders);
// One folder's part of that, for a batch that ends its folders on several threads: syncs the
// folder and adds the line for each stale temporary to stale, for printstale to print (in the
// folders' order, as endbatchfolders prints them).
void endbatchfolder(const std::string& folder, const std::set<std::string>& names,
                    std::vector<std::string>* stale);
void printstale(const std::vector<std::string>& stale);

// For tests: after allowedbytes more bytes every write fails as on a full disk (ENOSPC);
// a negative value turns the failure off.
void setwritefailure(int64_t allowedbytes);
// For tests: how many files and folders the safe-write path has synced so far.
uint64_t filesyncs();
