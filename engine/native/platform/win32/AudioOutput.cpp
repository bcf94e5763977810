// waveOut with a few short buffers kept queued by a thread of our own: the
// thread waits on the device's event, and each buffer the device has played
// is rendered again (float mix to 16-bit PCM) and queued behind the others.
#include "platform/AudioOutput.h"

#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace Vantorel {
namespace {

constexpr int kRate = 48000;
// Four buffers of 10 ms: at most 40 ms queued ahead of what is heard.
constexpr std::size_t kBuffers = 4;
// 480 frames at 48000 a second last 10 ms. In stereo that is 960 samples, or 1920 bytes of 16-bit
// PCM.
constexpr std::size_t kBufferFrames = 480;

std::string WaveOutReason(MMRESULT result)
{
    switch (result) {
    case MMSYSERR_BADDEVICEID:
    case MMSYSERR_NODRIVER:
        return "no wave output device";
    case MMSYSERR_ALLOCATED:
        return "the device is in use";
    case MMSYSERR_NOMEM:
        return "out of memory";
    case WAVERR_BADFORMAT:
        return "the device takes no 16-bit stereo at 48 kHz";
    default:
        return "waveOutOpen failed with " + std::to_string(result);
    }
}

} // namespace

// Stays at one heap address while open, since the thread holds a raw pointer to it and each header
// points into its pcm vector, which must not be resized once prepared.
struct AudioOutput::Backend {
    HWAVEOUT device = nullptr;
    HANDLE event = nullptr;
    RenderFunction render = nullptr;
    void* context = nullptr;
    std::atomic<bool> stopping{false};
    std::thread thread;
    WAVEHDR headers[kBuffers] = {};
    std::vector<std::int16_t> pcm[kBuffers];
    std::vector<float> mix;

    // Renders the next 10 ms into the shared mix, converts it and hands it to the device. Only the
    // thread calls it, so one mix serves all four buffers.
    void Queue(std::size_t index)
    {
        render(context, mix.data(), kBufferFrames);
        std::vector<std::int16_t>& out = pcm[index];
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Clamped first, so an overshoot cannot wrap: 1.5 becomes 1.0 and then 32767, and -1.0
            // becomes -32767.
            const float value = std::clamp(mix[i], -1.0f, 1.0f);
            out[i] = static_cast<std::int16_t>(std::lrintf(value * 32767.0f));
        }
        // Cleared before the write, as clearing it afterwards could erase the mark of a buffer
        // already played.
        headers[index].dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
        waveOutWrite(device, &headers[index], sizeof(WAVEHDR));
    }

    void Run()
    {
        for (std::size_t i = 0; i < kBuffers; ++i)
            Queue(i);
        while (!stopping.load(std::memory_order_acquire)) {
            // One wake may stand for several finished buffers, so all are checked. Sound is
            // rendered as it is queued, so it stays in sequence whichever index goes first. The
            // timeout rechecks stopping even without a signal.
            WaitForSingleObject(event, 100);
            for (std::size_t i = 0; i < kBuffers && !stopping.load(std::memory_order_acquire); ++i) {
                if ((headers[i].dwFlags & WHDR_DONE) != 0)
                    Queue(i);
            }
        }
    }
};

AudioOutput::AudioOutput() = default;

AudioOutput::~AudioOutput()
{
    Close();
}

// Replaces any open output. After a failure no backend is left and error says why; after success
// render is called on the new thread until Close has joined it.
bool AudioOutput::Open(RenderFunction render, void* context, std::string& error)
{
    Close();
    if (waveOutGetNumDevs() == 0) {
        error = "no wave output device";
        return false;
    }
    auto opened = std::make_unique<Backend>();
    opened->render = render;
    opened->context = context;
    opened->event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (opened->event == nullptr) {
        error = "CreateEvent failed";
        return false;
    }
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = kRate;
    format.wBitsPerSample = 16;
    // Two channels of two bytes make 4 bytes a frame, hence 192000 bytes a second.
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = kRate * 4;
    const MMRESULT result = waveOutOpen(&opened->device, WAVE_MAPPER, &format,
                                        reinterpret_cast<DWORD_PTR>(opened->event), 0, CALLBACK_EVENT);
    if (result != MMSYSERR_NOERROR) {
        error = WaveOutReason(result);
        CloseHandle(opened->event);
        return false;
    }
    opened->mix.resize(kBufferFrames * 2);
    for (std::size_t i = 0; i < kBuffers; ++i) {
        opened->pcm[i].assign(kBufferFrames * 2, 0);
        WAVEHDR& header = opened->headers[i];
        header.lpData = reinterpret_cast<LPSTR>(opened->pcm[i].data());
        header.dwBufferLength = static_cast<DWORD>(kBufferFrames * 2 * sizeof(std::int16_t));
        waveOutPrepareHeader(opened->device, &header, sizeof(WAVEHDR));
    }
    rate = kRate;
    backend = std::move(opened);
    // The thread starts last, when the device, buffers and headers are ready for Run.
    Backend* self = backend.get();
    backend->thread = std::thread([self] { self->Run(); });
    return true;
}

void AudioOutput::EndThread() {}

// Does nothing when already closed. It must not be called from render, because the thread would
// then join itself.
void AudioOutput::Close()
{
    if (!backend)
        return;
    backend->stopping.store(true, std::memory_order_release);
    // Wakes the thread at once instead of after up to 100 ms.
    SetEvent(backend->event);
    if (backend->thread.joinable())
        backend->thread.join();
    // Reset hands every queued buffer back, so they can be unprepared.
    waveOutReset(backend->device);
    for (WAVEHDR& header : backend->headers)
        waveOutUnprepareHeader(backend->device, &header, sizeof(WAVEHDR));
    waveOutClose(backend->device);
    CloseHandle(backend->event);
    backend.reset();
}

} // namespace Vantorel
