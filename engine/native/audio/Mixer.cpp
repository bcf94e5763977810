/*
 * Mixes the playing voices into interleaved stereo floats. Render first applies the queued
 * commands, which start, stop or adjust voices, then adds the active voices into the zeroed
 * output, and last scales by master and clamps. Voices hold bare pointers to samples and streams
 * owned elsewhere, so letting go is signalled: a stream through its released flag, a buffer
 * through the processed sequence number.
 */
#include "audio/Mixer.h"

#include <algorithm>

namespace Vantorel {

Mixer::Mixer(int rate) : outputRate(rate > 0 ? rate : 48000) {}

void Mixer::Render(float* out, std::size_t frames)
{
    AudioCommand command;
    std::uint64_t last = 0;
    while (queue.Pop(command)) {
        Apply(command);
        last = command.sequence;
    }
    // Published after the commands were applied, so an owner that reads this number with acquire
    // may free the buffers of sounds stopped up to it. Zero means the queue was empty, as
    // AudioEngine numbers its commands from 1.
    if (last != 0)
        processed.store(last, std::memory_order_release);

    std::fill(out, out + frames * 2, 0.0f);
    std::size_t active = 0;
    for (Voice& voice : voices) {
        if (!voice.active)
            continue;
        MixVoice(voice, out, frames);
        // Asked again because MixVoice releases a voice that runs out.
        if (voice.active)
            ++active;
    }
    // Clamped after the sum: two voices at 0.8 add up to 1.6, which goes out as 1.0 with master at
    // 1.
    for (std::size_t i = 0; i < frames * 2; ++i)
        out[i] = std::clamp(out[i] * master, -1.0f, 1.0f);
    activeVoices.store(active, std::memory_order_relaxed);
}

void Mixer::Apply(const AudioCommand& command)
{
    switch (command.kind) {
    case AudioCommand::Kind::Play:
        Start(command);
        break;
    case AudioCommand::Kind::Stop:
        for (Voice& voice : voices) {
            if (voice.active && voice.id == command.id)
                Release(voice);
        }
        break;
    case AudioCommand::Kind::Volume:
        for (Voice& voice : voices) {
            if (voice.active && voice.id == command.id)
                voice.soundVolume = command.volume;
        }
        break;
    case AudioCommand::Kind::Master:
        master = command.volume;
        break;
    }
}

void Mixer::Start(const AudioCommand& command)
{
    Voice* slot = nullptr;
    for (Voice& voice : voices) {
        if (!voice.active) {
            slot = &voice;
            break;
        }
    }
    if (slot == nullptr) {
        // Full: the oldest voice that does not loop makes way; when every
        // voice loops, the new one does not start.
        for (Voice& voice : voices) {
            if (!voice.loop && (slot == nullptr || voice.order < slot->order))
                slot = &voice;
        }
        if (slot == nullptr) {
            if (command.stream != nullptr)
                command.stream->released.store(true, std::memory_order_release);
            return;
        }
        Release(*slot);
    }
    Voice& voice = *slot;
    voice = Voice{};
    voice.active = true;
    voice.loop = command.loop;
    voice.id = command.id;
    voice.order = ++started;
    voice.volume = command.volume;
    voice.soundVolume = command.soundVolume;
    voice.pan = command.pan;
    voice.buffer = command.buffer;
    voice.stream = command.stream;
    const int rate = command.stream != nullptr ? command.stream->Format().rate : command.buffer->rate;
    voice.channels = command.stream != nullptr ? command.stream->Format().channels : command.buffer->channels;
    // Source frames per output frame: a 24000 Hz sound at an output rate of 48000 gives 0.5, so a
    // source frame spans two output frames.
    voice.step = static_cast<double>(rate) / outputRate;
    // The first two frames: the interpolation runs between them.
    if (!Fetch(voice, voice.current)) {
        Release(voice);
        return;
    }
    // A sound of a single frame still plays: MixVoice releases the voice once frac reaches 1.
    if (!Fetch(voice, voice.next))
        voice.drained = true;
}

void Mixer::Release(Voice& voice)
{
    // The flag is the last touch of the stream: once it is set, the owner may free it.
    if (voice.stream != nullptr)
        voice.stream->released.store(true, std::memory_order_release);
    voice.active = false;
    voice.stream = nullptr;
    voice.buffer = nullptr;
}

// The voice's next source frame as two channels (mono doubled); false at the
// end of a sound that does not loop. A stream that has not caught up gives
// silence and stays where it is.
bool Mixer::Fetch(Voice& voice, float* frame)
{
    if (voice.stream != nullptr) {
        float got[2] = {0.0f, 0.0f};
        // Read before Pop: asked afterwards, the stream could gain its last frames and end between
        // the failed Pop and the question, and those frames would be cut off.
        const bool endedBefore = voice.stream->Ended();
        if (!voice.stream->Pop(got)) {
            if (endedBefore)
                return false;
            voice.stream->underruns.fetch_add(1, std::memory_order_relaxed);
        }
        frame[0] = got[0];
        frame[1] = voice.channels == 2 ? got[1] : got[0];
        return true;
    }
    const SampleBuffer& buffer = *voice.buffer;
    const std::uint64_t frames = buffer.Frames();
    if (voice.index >= frames) {
        // An empty buffer ends even when looping, since wrapping to index 0 would read a sample
        // that is not there.
        if (!voice.loop || frames == 0)
            return false;
        voice.index = 0;
    }
    const float* p = buffer.samples.data() + voice.index * static_cast<std::uint64_t>(buffer.channels);
    frame[0] = p[0];
    frame[1] = buffer.channels == 2 ? p[1] : p[0];
    ++voice.index;
    return true;
}

void Mixer::MixVoice(Voice& voice, float* out, std::size_t frames)
{
    const float gain = voice.volume * voice.soundVolume;
    // Pan only lowers the far side: at 0.5 the left gets half the gain and the right all of it.
    const float left = gain * (voice.pan > 0.0f ? 1.0f - voice.pan : 1.0f);
    const float right = gain * (voice.pan < 0.0f ? 1.0f + voice.pan : 1.0f);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto t = static_cast<float>(voice.frac);
        out[2 * i] += left * (voice.current[0] + (voice.next[0] - voice.current[0]) * t);
        out[2 * i + 1] += right * (voice.current[1] + (voice.next[1] - voice.current[1]) * t);
        voice.frac += voice.step;
        // A step above 1 can cross several source frames at once: with 2.0 this runs twice per
        // output frame.
        while (voice.frac >= 1.0) {
            voice.frac -= 1.0;
            if (voice.drained) {
                Release(voice);
                return;
            }
            voice.current[0] = voice.next[0];
            voice.current[1] = voice.next[1];
            if (!Fetch(voice, voice.next)) {
                // The last real frame is now current; it fades to zero over one source frame, and
                // the next crossing releases the voice.
                voice.drained = true;
                voice.next[0] = 0.0f;
                voice.next[1] = 0.0f;
            }
        }
    }
}

} // namespace Vantorel
