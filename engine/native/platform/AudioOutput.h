#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace Vantorel {

// The sound device: stereo float frames pulled from a render function on the
// backend's own audio thread, a buffer of about 10 ms at a time. The render
// function must not block: it runs while the frame loop goes on.
class AudioOutput {
  public:
    // Fills `frames` interleaved stereo frames at the device's rate.
    using RenderFunction = void (*)(void* context, float* out, std::size_t frames);

    AudioOutput();
    // Close().
    ~AudioOutput();

    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the default device and starts pulling. False with the reason in
    // error (no device, no driver) when there is none to play on.
    bool Open(RenderFunction render, void* context, std::string& error);

    // The device's frames a second; valid after a successful Open.
    int SampleRate() const { return rate; }

    // Stops the device and waits for its thread: once this returns, the
    // render function is not called again. Does nothing when not open.
    void Close();

    // Called last on a thread of the caller's own that called Open or Close:
    // frees what the sound library keeps for each thread, which it frees by
    // itself only for its own threads.
    static void EndThread();

  private:
    struct Backend;
    std::unique_ptr<Backend> backend;
    int rate = 0;
};

} // namespace Vantorel
