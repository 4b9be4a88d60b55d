/*
 * Reads and writes unsigned 16-, 32- and 64-bit little-endian values at a byte pointer, and
 * appends them to a string. The caller must supply 2, 4 or 8 bytes. The char overloads cast to
 * unsigned char first, so a signed char byte of 0x80 or more is not sign-extended.
 */
#pragma once
// Little-endian numbers as the module files (.pos, .ims), zip archives and
// WAV images hold them, whatever the byte order of the machine.
#include <cstdint>
#include <string>

namespace le {

// For the bytes 34 12, this gives 0x1234.
inline uint16_t read16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t read32(const unsigned char* p) {
    // Each byte is widened to uint32_t before shifting, so a top byte of 0x80 or more does not
    // overflow int.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// The low four bytes come first.
inline uint64_t read64(const unsigned char* p) { return read32(p) | uint64_t(read32(p + 4)) << 32; }
inline uint16_t read16(const char* p) { return read16(reinterpret_cast<const unsigned char*>(p)); }
inline uint32_t read32(const char* p) { return read32(reinterpret_cast<const unsigned char*>(p)); }
inline uint64_t read64(const char* p) { return read64(reinterpret_cast<const unsigned char*>(p)); }

inline void write16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void write32(unsigned char* p, uint32_t v) {
    write16(p, static_cast<uint16_t>(v & 0xFFFF));
    write16(p + 2, static_cast<uint16_t>(v >> 16));
}
inline void write64(unsigned char* p, uint64_t v) {
    write32(p, static_cast<uint32_t>(v));
    write32(p + 4, static_cast<uint32_t>(v >> 32));
}
inline void write16(char* p, uint16_t v) { write16(reinterpret_cast<unsigned char*>(p), v); }
inline void write32(char* p, uint32_t v) { write32(reinterpret_cast<unsigned char*>(p), v); }
inline void write64(char* p, uint64_t v) { write64(reinterpret_cast<unsigned char*>(p), v); }

inline void append16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
// For 0x01020304, this appends 04 03 02 01.
inline void append32(std::string& s, uint32_t v) {
    append16(s, static_cast<uint16_t>(v & 0xFFFF));
    append16(s, static_cast<uint16_t>(v >> 16));
}
inline void append64(std::string& s, uint64_t v) {
    append32(s, static_cast<uint32_t>(v));
    append32(s, static_cast<uint32_t>(v >> 32));
}

}  // namespace le
