#pragma once

#include "audio/ByteSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Vantorel {

// What a decoder gives: interleaved float frames of one or two channels.
struct SoundFormat {
    int channels = 0;         // 1 or 2
    int rate = 0;             // frames a second
    std::uint64_t frames = 0; // as the file says; 0 when it cannot tell
};

// Rates outside this range are not taken as sounds.
inline constexpr int kMinSoundRate = 1000;
inline constexpr int kMaxSoundRate = 384000;

// Decodes one sound file from its start, a piece at a time. One thread at a
// time; decoders over one source are independent of each other.
class Decoder {
  public:
    virtual ~Decoder() = default;
    const SoundFormat& Format() const { return format; }
    // Up to `frames` frames into out (frames x channels floats); fewer only
    // at the end of the sound or on a fault in the file, 0 from then on.
    virtual std::size_t Read(float* out, std::size_t frames) = 0;
    // Back to the first frame; false when the file cannot be read again.
    virtual bool Rewind() = 0;

  protected:
    SoundFormat format;
};

// The WAV layout found in a file: RIFF/WAVE with a "fmt " chunk of PCM (8,
// 16, 24 or 32 bits) or IEEE float (32 bits), one or two channels, and a
// "data" chunk, every chunk inside the file.
struct WavLayout {
    int channels = 0;
    int rate = 0;
    int bytesPerSample = 0;
    bool isFloat = false;
    std::uint64_t dataOffset = 0;
    std::uint64_t frames = 0;
};
bool ParseWav(const ByteSource& bytes, WavLayout& layout);

// A decoder for the file's bytes (WAV or Ogg Vorbis; Ogg needs the bytes in
// memory), or null when they are no sound this engine plays. The decoder
// keeps the source.
std::unique_ptr<Decoder> OpenWavDecoder(std::shared_ptr<const ByteSource> bytes);
std::unique_ptr<Decoder> OpenVorbisDecoder(std::shared_ptr<const ByteSource> bytes);

// Which decoder the file's first bytes ask for.
enum class SoundKind { None, Wav, Vorbis };
SoundKind SniffSound(const unsigned char* start, std::size_t size);

std::unique_ptr<Decoder> OpenDecoder(SoundKind kind, std::shared_ptr<const ByteSource> bytes);

} // namespace Vantorel
