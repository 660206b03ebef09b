// File wrappers shared by the application side (basefileopen) and the data side (fileopen,
// fileseek). A file is an opaque handle; null means no file.
//
// Writing is safe: a file opened for writing is a hidden temporary ".NAME.XXXXXX" beside its
// target, and only fileclose puts it in place, by a rename after the last byte was written.
// Until then the target stays as it was; filediscard, a failed write or a failed close leave
// it so and remove the temporary. A write whose target (followed through symbolic links) is a
// file open for reading is refused at the open and again before the rename, so nothing the
// program reads is ever replaced under it. A refusal sets errno to EBUSY.
// Public names: FileHandle, basedir, fileopen, basefileopen, fileclose, filediscard, fileread,
// filewrite, fileseek, filesize, filemap, fileunmap, filestandardoutput, writewholefile,
// setwritefailure.
#pragma once
#include <cstddef>
#include <cstdint>

struct FileHandle; // opaque

// Program-wide directory prefix for basefileopen; start-up allocates it (1000 bytes).
extern char* basedir;

FileHandle* fileopen(const char* name, int16_t forwrite);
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
int16_t writewholefile(const char* name, const void* bytes, size_t size);

// For tests: after allowedbytes more bytes every write fails as on a full disk (ENOSPC);
// a negative value turns the failure off.
void setwritefailure(int64_t allowedbytes);
