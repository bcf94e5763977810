/*
 * Builds a whole WAV file in a string, field by field, so a test can hand over sound or bad input
 * with no file on disk. Make writes a Fields value out; MakeWith starts from the defaults and lets
 * its callable alter them first. Sine16 yields bytes fit for the data field, and Bytes turns a
 * finished string into a byte vector.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// WAV files made in memory for the sound tests: a RIFF/WAVE header with the
// given fields, any extra chunks, and the sample bytes.
namespace SoundWav {

// Low byte first, as RIFF wants, whatever the host's byte order: 0x1234 becomes 34 12.
inline void Put16(std::string& out, std::uint16_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

inline void Put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct Fields {
    std::uint16_t tag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 48000;
    std::uint16_t bits = 16;
    std::string before; // chunks before "fmt "
    std::string data;   // the sample bytes
    // Added to the true size in the header only; the bytes that follow stay the same, so the
    // header can claim too much or too little.
    std::int64_t riffSizeDelta = 0;
    std::int64_t dataSizeDelta = 0;
};

inline std::string Make(const Fields& f)
{
    std::string fmt;
    Put16(fmt, f.tag);
    Put16(fmt, f.channels);
    Put32(fmt, f.rate);
    // Bytes per frame: 16-bit stereo gives 2 * 16 / 8 = 4.
    const auto block = static_cast<std::uint16_t>(f.channels * f.bits / 8);
    Put32(fmt, f.rate * block);
    Put16(fmt, block);
    Put16(fmt, f.bits);
    std::string body = "WAVE" + f.before + "fmt ";
    Put32(body, static_cast<std::uint32_t>(fmt.size()));
    body += fmt;
    body += "data";
    Put32(body, static_cast<std::uint32_t>(static_cast<std::int64_t>(f.data.size()) + f.dataSizeDelta));
    body += f.data;
    std::string file = "RIFF";
    // Counted from "WAVE" on, so the 8 bytes of "RIFF" and the size itself are left out.
    Put32(file, static_cast<std::uint32_t>(static_cast<std::int64_t>(body.size()) + f.riffSizeDelta));
    return file + body;
}

template <typename Change> std::string MakeWith(Change change)
{
    Fields fields;
    change(fields);
    return Make(fields);
}

// 16-bit samples of a sine at `amplitude` (0..1).
inline std::string Sine16(double frequency, std::uint32_t rate, std::size_t frames, double amplitude,
                          int channels = 1)
{
    std::string out;
    for (std::size_t i = 0; i < frames; ++i) {
        const double v =
            amplitude * std::sin(2.0 * 3.14159265358979323846 * frequency * static_cast<double>(i) / rate);
        // Every channel of a frame gets the same sample.
        for (int c = 0; c < channels; ++c)
            Put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767.0))));
    }
    return out;
}

inline std::vector<unsigned char> Bytes(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

} // namespace SoundWav
