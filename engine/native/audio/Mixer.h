#pragma once

#include "audio/SpscQueue.h"
#include "audio/Stream.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vantorel {

// A sound decoded whole: interleaved float frames of one or two channels.
struct SampleBuffer {
    int channels = 1;
    int rate = 44100;
    std::vector<float> samples;
    std::uint64_t Frames() const { return samples.size() / static_cast<std::size_t>(channels); }
};

// At most this many voices play at once.
inline constexpr std::size_t kMaxVoices = 32;

// What the frame loop tells the audio thread. Plain data: the buffers and
// streams it points to stay alive until the audio thread has taken every
// command up to one that stops them (see Mixer::Processed).
struct AudioCommand {
    enum class Kind : std::uint8_t { Play, Stop, Volume, Master };
    Kind kind = Kind::Stop;
    bool loop = false;
    std::int32_t id = 0;
    float volume = 1.0f;                  // Play: the voice's; Volume: the sound's; Master: everything's
    float soundVolume = 1.0f;             // Play: the sound's own volume now
    float pan = 0.0f;                     // -1 left .. 1 right
    const SampleBuffer* buffer = nullptr; // Play: a sound decoded whole, or
    Stream* stream = nullptr;             // a long one, read as it plays
    std::uint64_t sequence = 0;           // counts up from 1, set by the sender
};

// The audio thread's side: the voices, mixed into stereo float frames at the
// output's rate. Commands arrive through a bounded lock-free queue and are
// taken at the start of each render; the render allocates nothing, takes no
// lock and reads no file.
//
// Pan is a linear balance: at 0 both sides play as recorded; towards one side
// the other falls linearly to silence at +-1 while the near side stays at 1.
// Sources at another rate are resampled by linear interpolation.
class Mixer {
  public:
    explicit Mixer(int outputRate);

    int OutputRate() const { return outputRate; }

    // Producer side (one thread): false when the queue is full.
    bool Send(const AudioCommand& command) { return queue.Push(command); }

    // The sequence of the last command the audio thread has taken; what it
    // stopped is no longer read.
    std::uint64_t Processed() const { return processed.load(std::memory_order_acquire); }

    // Audio thread: takes the waiting commands, then mixes `frames` stereo
    // frames into out (overwritten), clamped to [-1, 1].
    void Render(float* out, std::size_t frames);

    // For tests and figures: voices playing now (as of the last render).
    std::size_t ActiveVoices() const { return activeVoices.load(std::memory_order_relaxed); }

  private:
    struct Voice {
        bool active = false;
        bool loop = false;
        bool drained = false; // the source has no frame after `next`
        std::int32_t id = 0;
        std::uint64_t order = 0; // start order, for the oldest-voice rule
        float volume = 1.0f;
        float soundVolume = 1.0f;
        float pan = 0.0f;
        const SampleBuffer* buffer = nullptr;
        Stream* stream = nullptr;
        int channels = 1;
        std::uint64_t index = 0; // the next buffer frame to fetch
        double step = 1.0;       // source frames per output frame
        double frac = 0.0;       // position between current and next
        float current[2] = {0.0f, 0.0f};
        float next[2] = {0.0f, 0.0f};
    };

    void Apply(const AudioCommand& command);
    void Start(const AudioCommand& command);
    void Release(Voice& voice);
    bool Fetch(Voice& voice, float* frame);
    void MixVoice(Voice& voice, float* out, std::size_t frames);

    SpscQueue<AudioCommand, 8192> queue;
    std::atomic<std::uint64_t> processed{0};
    std::atomic<std::size_t> activeVoices{0};
    std::uint64_t started = 0;
    Voice voices[kMaxVoices];
    int outputRate;
    float master = 1.0f;
};

} // namespace Vantorel
