// The sound decoders on any bytes taken as a file: WAV and Ogg Vorbis, decoded
// whole and as a stream that starts again at its end. Bounded work per input:
// at most a few seconds of frames are decoded.
#include "audio/SoundFile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Vantorel;
    auto bytes = std::make_shared<MemoryBytes>(std::vector<unsigned char>(data, data + size));
    // A small budget: the whole decode stops at it with "too long".
    LoadedSound sound;
    if (LoadSoundBytes(bytes, std::uint64_t{4} << 20, sound, std::uint64_t{1} << 20) != LoadError::None)
        return 0;
    const int channels = sound.format.channels;
    if (channels < 1 || channels > 2 || sound.format.rate < kMinSoundRate ||
        sound.format.rate > kMaxSoundRate)
        std::abort();
    if (sound.buffer) {
        for (const float sample : sound.buffer->samples) {
            if (!std::isfinite(sample))
                std::abort();
        }
        return 0;
    }
    std::unique_ptr<Decoder> decoder = OpenStreamDecoder(sound);
    if (!decoder)
        std::abort(); // it opened once: it must open again
    std::vector<float> piece(4096 * 2);
    std::size_t total = 0;
    for (int round = 0; round < 2; ++round) {
        for (;;) {
            const std::size_t got = decoder->Read(piece.data(), 4096);
            if (got == 0 || got > 4096)
                break;
            for (std::size_t i = 0; i < got * static_cast<std::size_t>(channels); ++i) {
                if (!std::isfinite(piece[i]))
                    std::abort();
            }
            total += got;
            if (total > std::size_t{48000} * 8)
                return 0;
        }
        if (!decoder->Rewind())
            break;
    }
    return 0;
}
