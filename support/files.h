// File wrappers shared by the application side (basefileopen) and the data side (fileopen,
// fileseek). A file is an opaque handle; null means no file.
#pragma once
#include <cstdint>

struct FileHandle; // opaque

// Program-wide directory prefix for basefileopen; start-up allocates it (1000 bytes).
extern char* basedir;

FileHandle* fileopen(const char* name, int16_t forwrite);
FileHandle* basefileopen(const char* name, int16_t forwrite);
int16_t fileclose(FileHandle* handle);
uint32_t fileread(FileHandle* handle, void* buffer, uint32_t count);
uint32_t filewrite(FileHandle* handle, const void* buffer, uint32_t count);
void fileseek(FileHandle* handle, int32_t distance, int16_t mode);
uint32_t filesize(FileHandle* handle);
