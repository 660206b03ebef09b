// Fixed-width fields of untrusted bytes in either byte order, read byte by byte so that
// neither alignment nor the host's byte order matters.
// Public names: getle16, getle32, getbe16, getbe24, getbe32.
#pragma once
#include <cstdint>

inline uint16_t getle16(const uint8_t* p) {
    return (uint16_t)(p[0] | p[1] << 8);
}
inline uint32_t getle32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
inline uint16_t getbe16(const uint8_t* p) {
    return (uint16_t)(p[0] << 8 | p[1]);
}
inline uint32_t getbe24(const uint8_t* p) {
    return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | (uint32_t)p[2];
}
inline uint32_t getbe32(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}
