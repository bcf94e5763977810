/*
 * Decodes a long sound ahead of its voice into a ring of interleaved frames and hands them out one
 * by one. Fill alone moves writeAt: it decodes into scratch, copies to the ring, then publishes.
 * Pop alone moves readAt: it copies a frame out, then gives the slot back.
 */
#include "audio/Stream.h"

#include <algorithm>

namespace Vantorel {

// The channel count is read through the decoder member, which must therefore stay declared before
// channels.
Stream::Stream(std::unique_ptr<Decoder> source, bool repeat, std::size_t ringFrames)
    : decoder(std::move(source)), channels(static_cast<std::size_t>(decoder->Format().channels)), capacity(1),
      loop(repeat)
{
    while (capacity < ringFrames)
        capacity <<= 1;
    ring.resize(capacity * channels);
    scratch.resize(std::size_t{1024} * channels);
}

bool Stream::Fill(std::size_t maxFrames)
{
    if (ended.load(std::memory_order_relaxed))
        return false;
    std::size_t added = 0;
    bool restarted = false;
    for (;;) {
        const std::size_t tail = writeAt.load(std::memory_order_relaxed);
        // Both indices only count up and are masked on use: 4100 written and 100 read leave 96
        // free of 4096.
        const std::size_t space = capacity - (tail - readAt.load(std::memory_order_acquire));
        const std::size_t want = std::min({space, maxFrames - added, scratch.size() / channels});
        if (want == 0)
            return true;
        const std::size_t got = decoder->Read(scratch.data(), want);
        if (got == 0) {
            // The end: a loop starts again, once per fill at most, so a sound
            // that yields no frame at all cannot spin here.
            if (loop && !restarted && decoder->Rewind()) {
                restarted = true;
                continue;
            }
            ended.store(true, std::memory_order_release);
            return false;
        }
        // A frame arrived, so the next end may rewind again: a short loop can repeat many times in
        // one fill, and only two ends in a row stop it.
        restarted = false;
        for (std::size_t i = 0; i < got; ++i) {
            float* slot = ring.data() + ((tail + i) & (capacity - 1)) * channels;
            for (std::size_t c = 0; c < channels; ++c)
                slot[c] = scratch[i * channels + c];
        }
        // Stored after the copy, so a Pop that sees the new index also sees the samples.
        writeAt.store(tail + got, std::memory_order_release);
        added += got;
    }
}

bool Stream::Pop(float* frame)
{
    const std::size_t head = readAt.load(std::memory_order_relaxed);
    if (head == writeAt.load(std::memory_order_acquire))
        return false;
    const float* slot = ring.data() + (head & (capacity - 1)) * channels;
    for (std::size_t c = 0; c < channels; ++c)
        frame[c] = slot[c];
    readAt.store(head + 1, std::memory_order_release);
    return true;
}

} // namespace Vantorel
