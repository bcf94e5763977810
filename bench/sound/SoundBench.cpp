// What sound costs the frame loop: loading a file at a SOUND line (the load
// and, for a short sound, the whole decode happen on the frame loop's thread),
// and the mixer's render of 32 voices (on the audio thread).
#include "audio/Mixer.h"
#include "audio/SoundFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace Vantorel;

void Put(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A 16-bit WAV of a 440 Hz tone.
std::filesystem::path WriteTone(double seconds, int rate, int channels)
{
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::string data;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>(8000.0 * std::sin(2 * 3.14159265 * 440 * i / rate));
        for (int c = 0; c < channels; ++c)
            Put(data, static_cast<std::uint16_t>(v), 2);
    }
    std::string file = "RIFF";
    Put(file, static_cast<std::uint32_t>(36 + data.size()), 4);
    file += "WAVEfmt ";
    Put(file, 16, 4);
    Put(file, 1, 2);
    Put(file, static_cast<std::uint32_t>(channels), 2);
    Put(file, static_cast<std::uint32_t>(rate), 4);
    Put(file, static_cast<std::uint32_t>(rate * channels * 2), 4);
    Put(file, static_cast<std::uint32_t>(channels * 2), 2);
    Put(file, 16, 2);
    file += "data";
    Put(file, static_cast<std::uint32_t>(data.size()), 4);
    file += data;
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("vantorel-sound-bench-" + std::to_string(seconds) + "-" + std::to_string(channels) + ".wav");
    std::ofstream(path, std::ios::binary) << file;
    return path;
}

void LoadWav(benchmark::State& state, double seconds, int channels)
{
    const std::filesystem::path path = WriteTone(seconds, 44100, channels);
    for (auto _ : state) {
        LoadedSound sound;
        if (LoadSoundFile(path, std::uint64_t{256} << 20, sound) != LoadError::None)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(sound.buffer.get());
    }
    std::filesystem::remove(path);
}

void LoadOgg(benchmark::State& state, const char* variable)
{
    const char* path = std::getenv(variable);
    if (path == nullptr) {
        state.SkipWithError("no Ogg file named in the environment");
        return;
    }
    for (auto _ : state) {
        LoadedSound sound;
        if (LoadSoundFile(path, std::uint64_t{256} << 20, sound) != LoadError::None)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(sound.buffer.get());
    }
}

// 512 frames of 32 voices at 48 kHz from 44.1 kHz sounds (resampled): the
// audio thread's work for one buffer of about 11 ms.
void Render32(benchmark::State& state)
{
    SampleBuffer buffer;
    buffer.rate = 44100;
    buffer.channels = 2;
    for (int i = 0; i < 44100 * 2; ++i)
        buffer.samples.push_back(static_cast<float>(0.01 * std::sin(i * 0.01)));
    auto mixer = std::make_unique<Mixer>(48000);
    for (int id = 1; id <= 32; ++id) {
        AudioCommand play;
        play.kind = AudioCommand::Kind::Play;
        play.id = id;
        play.buffer = &buffer;
        play.loop = true;
        play.pan = static_cast<float>(id % 5) * 0.25f - 0.5f;
        mixer->Send(play);
    }
    std::vector<float> out(512 * 2);
    for (auto _ : state) {
        mixer->Render(out.data(), 512);
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK_CAPTURE(LoadWav, mono_1s, 1.0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadWav, stereo_5s, 5.0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadWav, stereo_60s_streamed, 60.0, 2)->Unit(benchmark::kMillisecond);
// A short Ogg file is decoded whole at SOUND; a long one only opened there.
BENCHMARK_CAPTURE(LoadOgg, short_decoded, "VANTOREL_BENCH_OGG_SHORT")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadOgg, long_streamed, "VANTOREL_BENCH_OGG")->Unit(benchmark::kMillisecond);
BENCHMARK(Render32)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
