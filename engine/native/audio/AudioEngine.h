#pragma once

#include "audio/Mixer.h"
#include "audio/SoundFile.h"
#include "platform/AudioOutput.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Vantorel {

// At most this many sounds are loaded, and this much of their samples.
inline constexpr std::size_t kMaxSounds = 4096;
inline constexpr std::uint64_t kMaxSoundMemory = std::uint64_t{256} << 20;

// The engine's sounds, driven from the frame loop: loads files into the
// store by id and sends the mixer what to play. The device is opened at the
// first load, on a thread of its own, since finding a driver can take a tenth
// of a second; until it is open the commands wait here, in order. Without a
// device every call is taken and nothing is heard.
//
// Threads: the frame loop calls everything here. The opening thread owns the
// mixer and the output until it is done, and is joined before the frame loop
// touches either (at a Pump, AwaitDevice or the destructor). The device's
// thread renders the mixer; commands reach it through the mixer's lock-free
// queue (a full queue keeps them here, in order, until the next call). A
// decode thread keeps the rings of streamed voices filled; it shares only the
// list of streams with the frame loop, under a lock held for a copy of it.
// Nothing the audio thread may still read is freed before it has taken the
// command that stopped it.
class AudioEngine {
  public:
    explicit AudioEngine(std::filesystem::path projectRoot);
    // Waits for an opening still under way, closes the device, then ends the
    // decode thread.
    ~AudioEngine();

    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Loads the file (relative to the project folder, or absolute) as the
    // sound id, replacing what the id held; a file it cannot use is one error
    // line and the id then plays nothing: the line is returned too, for the
    // window.
    std::optional<std::string> Load(std::int32_t id, std::string_view path);
    void Play(std::int32_t id, float volume, float pan, bool loop);
    void Stop(std::int32_t id);
    void SetVolume(std::int32_t id, float volume);
    void SetMaster(float volume);
    void Free(std::int32_t id);

    // Takes the device once it is open, hands on what the queue did not take,
    // and frees what the audio thread has let go of; cheap, called once a frame.
    void Pump();
    // Waits for an opening still under way and takes its outcome, so that a
    // line about the device comes now rather than after whatever follows.
    void AwaitDevice();

  private:
    struct Sound {
        LoadedSound loaded;
        float volume = 1.0f;
    };
    struct Retired {
        std::uint64_t sequence; // freed once the audio thread took this command
        std::unique_ptr<SampleBuffer> buffer;
    };

    enum class Device { NotTried, Opening, Open, None };

    void OpenDevice(bool ownThread);
    void FinishOpening();
    bool Plays() const { return device == Device::Opening || device == Device::Open; }
    void Send(AudioCommand command);
    void StopAndRetire(std::int32_t id, Sound& sound);
    void DecodeLoop();
    static void Render(void* context, float* out, std::size_t frames);

    std::filesystem::path root;
    Device device = Device::NotTried;
    // While opening, these belong to the opening thread.
    AudioOutput output;
    std::unique_ptr<Mixer> mixer;
    std::string openFailure;
    std::thread opener;
    std::atomic<bool> opened{false}; // the opening thread is done with the three above

    std::unordered_map<std::int32_t, Sound> sounds;
    std::uint64_t memoryUsed = 0;
    std::uint64_t sequence = 0;
    std::deque<AudioCommand> waiting; // commands the full queue did not take
    std::vector<Retired> retired;

    // Streams: the frame loop adds and removes, the decode thread fills.
    std::mutex streamsLock;
    std::condition_variable streamsChanged;
    std::vector<std::shared_ptr<Stream>> streams;
    bool stopping = false;
    std::thread decodeThread;
};

} // namespace Vantorel
