// Writes packed 8-bit RGB rows as a PNG file (the screenshots of scripted sessions).
//
// Public names: writergbpng.
#pragma once
#include <cstdint>

// 1 on success, 0 when the file cannot be created or written.
int16_t writergbpng(const char* path, const uint8_t* rgb, int32_t width, int32_t height);
