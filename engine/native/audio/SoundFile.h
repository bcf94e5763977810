#pragma once

#include "audio/Decoder.h"
#include "audio/Mixer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace Vantorel {

// A sound decoded whole takes at most this much; a longer one (about 12 s of
// 44.1 kHz stereo) is streamed: decoded as it plays, from the file on disk
// (WAV) or from its compressed bytes in memory (Ogg Vorbis).
inline constexpr std::uint64_t kStreamAboveBytes = std::uint64_t{4} << 20;

// An Ogg Vorbis file is read whole before decoding: at most this large.
inline constexpr std::uint64_t kMaxVorbisFileBytes = std::uint64_t{64} << 20;

// A loaded sound: either its samples, or what a stream decodes from.
struct LoadedSound {
    std::unique_ptr<SampleBuffer> buffer;    // decoded whole, or
    std::shared_ptr<const ByteSource> bytes; // streamed from these
    SoundKind kind = SoundKind::None;
    SoundFormat format;
    // What it holds in memory: the samples, or the compressed bytes of an
    // Ogg stream (a WAV stream stays on disk).
    std::uint64_t memoryBytes = 0;

    bool Streamed() const { return buffer == nullptr; }
};

// Why a file could not be loaded: the reason as an error line gives it.
enum class LoadError { None, NotFound, NotAFile, NotASound, TooLong };
const char* LoadErrorText(LoadError error);

// Loads the file: a short sound decoded whole, a longer one prepared for
// streaming. memoryLeft bounds what it may take in memory (else TooLong).
LoadError LoadSoundFile(const std::filesystem::path& path, std::uint64_t memoryLeft, LoadedSound& sound,
                        std::uint64_t streamAbove = kStreamAboveBytes);

// The same from bytes already in memory (tests and the fuzzer).
LoadError LoadSoundBytes(std::shared_ptr<const ByteSource> bytes, std::uint64_t memoryLeft,
                         LoadedSound& sound, std::uint64_t streamAbove = kStreamAboveBytes);

// A decoder from the loaded sound's first frame, for one streamed voice.
std::unique_ptr<Decoder> OpenStreamDecoder(const LoadedSound& sound);

} // namespace Vantorel
