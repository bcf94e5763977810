#pragma once

#include "audio/Decoder.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vantorel {

// One playing voice of a long sound: its own decoder fills a ring of frames
// ahead of the voice on the decode thread (or, for the first frames, on the
// thread that starts it), and the audio thread takes them. The ring is
// single-producer, single-consumer: neither side ever waits for the other.
// Its two indices are a cache line apart on purpose, so the padding stays.
class Stream { // NOLINT(clang-analyzer-optin.performance.Padding)
  public:
    // A ring of at least `ringFrames` frames.
    Stream(std::unique_ptr<Decoder> decoder, bool loop, std::size_t ringFrames);

    const SoundFormat& Format() const { return decoder->Format(); }

    // Producer: decodes until the ring is full or at most maxFrames were
    // added (the sound's end, with loop, starts it again). False once the
    // decoder has nothing more to give.
    bool Fill(std::size_t maxFrames = SIZE_MAX);

    // Consumer: one frame into frame[0..channels); false when the ring is
    // empty. Ended() then tells whether more will come.
    bool Pop(float* frame);
    bool Ended() const { return ended.load(std::memory_order_acquire); }

    // The audio thread sets it when its voice is gone; then nothing reads the
    // stream any more and its owner may let it go.
    std::atomic<bool> released{false};
    // How often the voice found the ring empty before the end.
    std::atomic<std::uint64_t> underruns{0};

  private:
    // The producer's index and the consumer's each on a cache line of their own.
    alignas(64) std::atomic<std::size_t> writeAt{0};
    std::unique_ptr<Decoder> decoder;
    std::size_t channels;
    std::size_t capacity;    // frames, a power of two
    std::vector<float> ring; // capacity x channels floats
    alignas(64) std::atomic<std::size_t> readAt{0};
    std::vector<float> scratch;
    bool loop;
    std::atomic<bool> ended{false};
};

} // namespace Vantorel
