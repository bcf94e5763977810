#include "audio/AudioEngine.h"

#include "app/Log.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace Vantorel {
namespace {

// A streamed voice has about this much decoded ahead of it.
constexpr double kStreamAheadSeconds = 0.5;
// Decoded at once when the voice starts, so it plays at once.
constexpr std::size_t kStreamFirstFrames = 4096;
// The decode thread looks at every stream this often at least.
constexpr std::chrono::milliseconds kDecodePeriod{20};

// Commands the audio thread has not taken are kept up to this many; beyond
// it new plays and volumes are dropped (stops never: a stop frees memory).
constexpr std::size_t kMaxWaitingCommands = 65536;

} // namespace

AudioEngine::AudioEngine(std::filesystem::path projectRoot) : root(std::move(projectRoot)) {}

AudioEngine::~AudioEngine()
{
    // The device's thread first: after Close nothing renders, so nothing
    // reads a buffer or a stream any more.
    AwaitDevice(); // one that a SOUND line in the game's Shutdown hook started
    output.Close();
    if (decodeThread.joinable()) {
        {
            std::lock_guard<std::mutex> guard(streamsLock);
            stopping = true;
        }
        streamsChanged.notify_all();
        decodeThread.join();
    }
}

// On the opening thread: nothing here may log or touch what the frame loop uses.
void AudioEngine::OpenDevice(bool ownThread)
{
    auto created = std::make_unique<Mixer>(48000);
    std::string reason;
    // The mixer must exist before the first callback, at the device's rate:
    // it is made again once the rate is known, before any command was sent.
    Mixer* first = created.get();
    mixer = std::move(created);
    if (!output.Open(&AudioEngine::Render, this, reason)) {
        mixer.reset();
        openFailure = reason.empty() ? std::string("no audio driver") : reason;
    } else if (output.SampleRate() != first->OutputRate()) {
        // Swapped with the device stopped: the callback reads `mixer`.
        output.Close();
        mixer = std::make_unique<Mixer>(output.SampleRate());
        if (!output.Open(&AudioEngine::Render, this, reason)) {
            mixer.reset();
            openFailure = reason.empty() ? std::string("no audio driver") : reason;
        }
    }
    if (ownThread)
        AudioOutput::EndThread();
    opened.store(true, std::memory_order_release);
}

void AudioEngine::FinishOpening()
{
    if (opener.joinable())
        opener.join();
    if (mixer) {
        device = Device::Open;
        try {
            decodeThread = std::thread([this] { DecodeLoop(); });
        } catch (const std::system_error&) {
            // No thread to spare: Pump fills the streams instead, once a frame.
        }
        return;
    }
    device = Device::None;
    LogInfo("No audio device (" + openFailure + "); sounds will be silent.");
    // What waited for the device will never play: its memory goes now.
    for (const AudioCommand& command : waiting) {
        if (command.stream != nullptr)
            command.stream->released.store(true, std::memory_order_release);
    }
    waiting.clear();
    retired.clear();
    std::lock_guard<std::mutex> guard(streamsLock);
    streams.clear();
}

void AudioEngine::Render(void* context, float* out, std::size_t frames)
{
    static_cast<AudioEngine*>(context)->mixer->Render(out, frames);
}

std::optional<std::string> AudioEngine::Load(std::int32_t id, std::string_view path)
{
    if (device == Device::NotTried) {
        device = Device::Opening;
        try {
            opener = std::thread([this] { OpenDevice(true); });
        } catch (const std::system_error&) {
            OpenDevice(false); // no thread to spare: this frame waits for it instead
        }
    }
    const std::string text(path);
    const std::filesystem::path relative(std::u8string(text.begin(), text.end()));
    const std::filesystem::path full = relative.is_absolute() ? relative : root / relative;

    // The id's old sound goes first: it plays nothing from here on, whatever
    // the new file turns out to be.
    if (auto old = sounds.find(id); old != sounds.end()) {
        StopAndRetire(id, old->second);
        sounds.erase(old);
    }
    if (sounds.size() >= kMaxSounds) {
        std::string message = "Cannot load sound \"" + text + "\": too many sounds.";
        LogError(message);
        return message;
    }
    Sound sound;
    LoadError error = LoadError::None;
    try {
        error = LoadSoundFile(full, kMaxSoundMemory - memoryUsed, sound.loaded);
    } catch (const std::bad_alloc&) {
        error = LoadError::TooLong;
    }
    if (error != LoadError::None) {
        std::string message = "Cannot load sound \"" + text + "\": " + LoadErrorText(error) + ".";
        LogError(message);
        return message;
    }
    memoryUsed += sound.loaded.memoryBytes;
    sounds.emplace(id, std::move(sound));
    return std::nullopt;
}

void AudioEngine::Play(std::int32_t id, float volume, float pan, bool loop)
{
    Pump();
    const auto found = sounds.find(id);
    if (found == sounds.end() || !Plays())
        return;
    const Sound& sound = found->second;
    AudioCommand command;
    command.kind = AudioCommand::Kind::Play;
    command.id = id;
    command.volume = volume;
    command.soundVolume = sound.volume;
    command.pan = pan;
    command.loop = loop;
    if (sound.loaded.Streamed()) {
        std::unique_ptr<Decoder> decoder = OpenStreamDecoder(sound.loaded);
        if (!decoder)
            return;
        const auto ahead = static_cast<std::size_t>(decoder->Format().rate * kStreamAheadSeconds);
        auto stream = std::make_shared<Stream>(std::move(decoder), loop, ahead);
        // The first frames now, so the voice starts at once; the decode
        // thread does the rest.
        stream->Fill(kStreamFirstFrames);
        command.stream = stream.get();
        {
            std::lock_guard<std::mutex> guard(streamsLock);
            streams.push_back(std::move(stream));
        }
        streamsChanged.notify_one();
    } else {
        command.buffer = sound.loaded.buffer.get();
    }
    Send(command);
}

void AudioEngine::Stop(std::int32_t id)
{
    if (!Plays() || sounds.find(id) == sounds.end())
        return;
    AudioCommand command;
    command.kind = AudioCommand::Kind::Stop;
    command.id = id;
    Send(command);
}

void AudioEngine::SetVolume(std::int32_t id, float volume)
{
    const auto found = sounds.find(id);
    if (found == sounds.end())
        return;
    found->second.volume = volume;
    if (!Plays())
        return;
    AudioCommand command;
    command.kind = AudioCommand::Kind::Volume;
    command.id = id;
    command.volume = volume;
    Send(command);
}

void AudioEngine::SetMaster(float volume)
{
    if (!Plays())
        return;
    AudioCommand command;
    command.kind = AudioCommand::Kind::Master;
    command.volume = volume;
    Send(command);
}

void AudioEngine::Free(std::int32_t id)
{
    const auto found = sounds.find(id);
    if (found == sounds.end())
        return;
    StopAndRetire(id, found->second);
    sounds.erase(found);
    Pump();
}

void AudioEngine::StopAndRetire(std::int32_t id, Sound& sound)
{
    memoryUsed -= sound.loaded.memoryBytes;
    if (!Plays())
        return; // nothing plays: the sound goes at once
    AudioCommand command;
    command.kind = AudioCommand::Kind::Stop;
    command.id = id;
    Send(command);
    // Its streams hold their own decoders and bytes; only the samples of a
    // sound decoded whole may still be read by a voice.
    if (sound.loaded.buffer)
        retired.push_back(Retired{sequence, std::move(sound.loaded.buffer)});
}

void AudioEngine::Send(AudioCommand command)
{
    command.sequence = ++sequence;
    if (device == Device::Open && waiting.empty() && mixer->Send(command))
        return;
    if (waiting.size() >= kMaxWaitingCommands && command.kind != AudioCommand::Kind::Stop) {
        if (command.stream != nullptr)
            command.stream->released.store(true, std::memory_order_release);
        return;
    }
    waiting.push_back(command);
}

void AudioEngine::Pump()
{
    if (device == Device::Opening && opened.load(std::memory_order_acquire))
        FinishOpening();
    if (device != Device::Open)
        return;
    while (!waiting.empty() && mixer->Send(waiting.front()))
        waiting.pop_front();
    const std::uint64_t processed = mixer->Processed();
    retired.erase(std::remove_if(retired.begin(), retired.end(),
                                 [&](const Retired& entry) { return entry.sequence <= processed; }),
                  retired.end());
    std::lock_guard<std::mutex> guard(streamsLock);
    streams.erase(std::remove_if(streams.begin(), streams.end(),
                                 [](const std::shared_ptr<Stream>& stream) {
                                     return stream->released.load(std::memory_order_acquire);
                                 }),
                  streams.end());
    if (!decodeThread.joinable()) {
        for (const std::shared_ptr<Stream>& stream : streams)
            stream->Fill();
    }
}

void AudioEngine::AwaitDevice()
{
    if (device == Device::Opening)
        FinishOpening();
}

void AudioEngine::DecodeLoop()
{
    std::vector<std::shared_ptr<Stream>> work;
    std::unique_lock<std::mutex> guard(streamsLock);
    while (!stopping) {
        work = streams; // a copy: the fills below run without the lock
        guard.unlock();
        for (const std::shared_ptr<Stream>& stream : work) {
            if (!stream->released.load(std::memory_order_acquire))
                stream->Fill();
        }
        work.clear(); // a stream let go of may be freed here, never on the audio thread
        guard.lock();
        streamsChanged.wait_for(guard, kDecodePeriod);
    }
}

} // namespace Vantorel
