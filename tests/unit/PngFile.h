#pragma once

// Minimal PNG files for tests: 8-bit RGBA, no filter, the image data in
// stored (uncompressed) deflate blocks, so a test makes its own images
// without an encoder library.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace PngFile {

inline std::uint32_t Crc(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void Put32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFFu);
}

inline void Chunk(std::string& out, const std::string& type, const std::string& data)
{
    Put32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    out += body;
    Put32(out, Crc(body));
}

// The header chunk alone claims width x height; `rgba` holds the pixels, four
// bytes each, row by row (fewer than the header claims makes a broken file).
inline std::string Encode(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba)
{
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    Put32(header, width);
    Put32(header, height);
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, no filter, no interlace
    Chunk(png, "IHDR", header);

    std::string raw;
    const std::size_t rowBytes = std::size_t{width} * 4;
    for (std::size_t at = 0; at < rgba.size(); at += rowBytes) {
        raw += '\0'; // filter: none
        raw.append(reinterpret_cast<const char*>(rgba.data()) + at, std::min(rowBytes, rgba.size() - at));
    }
    std::string zlib = "\x78\x01";
    std::size_t at = 0;
    do {
        const std::size_t size = std::min<std::size_t>(65535, raw.size() - at);
        zlib += static_cast<char>(at + size == raw.size() ? 1 : 0);
        zlib += static_cast<char>(size & 0xFF);
        zlib += static_cast<char>(size >> 8);
        zlib += static_cast<char>(~size & 0xFF);
        zlib += static_cast<char>((~size >> 8) & 0xFF);
        zlib.append(raw, at, size);
        at += size;
    } while (at < raw.size());
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char c : raw) {
        a = (a + static_cast<std::uint8_t>(c)) % 65521;
        b = (b + a) % 65521;
    }
    Put32(zlib, b << 16 | a);
    Chunk(png, "IDAT", zlib);
    Chunk(png, "IEND", "");
    return png;
}

} // namespace PngFile
