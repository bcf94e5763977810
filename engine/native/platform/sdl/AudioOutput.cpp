#include "platform/AudioOutput.h"

#include <SDL.h>
#include <dlfcn.h>

namespace Vantorel {
namespace {

// ALSA's library writes its own lines to standard error when it finds no
// sound card (a server, CI), eight of them as SDL probes it; the one line the
// engine writes says it all. Its handler is set to one that says nothing,
// before SDL loads the library (the same copy: it stays loaded).
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (alsa == nullptr)
        return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (void* set = dlsym(alsa, "snd_lib_error_set_handler"))
        reinterpret_cast<SetHandler>(set)(&QuietAlsa);
}

// 512 frames at 48 kHz: about 11 ms a buffer.
constexpr int kWantedRate = 48000;
constexpr Uint16 kBufferFrames = 512;

} // namespace

struct AudioOutput::Backend {
    SDL_AudioDeviceID device = 0;
    RenderFunction render = nullptr;
    void* context = nullptr;

    static void Callback(void* user, Uint8* stream, int length)
    {
        auto* self = static_cast<Backend*>(user);
        self->render(self->context, reinterpret_cast<float*>(stream),
                     static_cast<std::size_t>(length) / (2 * sizeof(float)));
    }
};

AudioOutput::AudioOutput() = default;

AudioOutput::~AudioOutput()
{
    Close();
}

bool AudioOutput::Open(RenderFunction render, void* context, std::string& error)
{
    Close();
    SilenceAlsaOnce();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    auto opened = std::make_unique<Backend>();
    opened->render = render;
    opened->context = context;
    SDL_AudioSpec wanted{};
    wanted.freq = kWantedRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = kBufferFrames;
    wanted.callback = &Backend::Callback;
    wanted.userdata = opened.get();
    SDL_AudioSpec obtained{};
    // The device's own rate is taken (the mixer resamples); the format and the
    // channels are converted by SDL where the device differs.
    opened->device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (opened->device == 0) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    rate = obtained.freq;
    backend = std::move(opened);
    SDL_PauseAudioDevice(backend->device, 0);
    return true;
}

void AudioOutput::EndThread()
{
    SDL_TLSCleanup();
}

void AudioOutput::Close()
{
    if (!backend)
        return;
    // Closing waits for the device's thread, so no callback outlives this.
    SDL_CloseAudioDevice(backend->device);
    backend.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace Vantorel
