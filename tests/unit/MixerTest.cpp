/*
 * Drives a Mixer without an audio device: commands are sent, a block of interleaved stereo floats
 * is rendered, and the samples and voice counts are then compared with worked values. Most tests
 * play constant signals, so an output sample is simply the value times its gains. Sine waves are
 * used where pitch or length matters. The last test puts a Stream between a decoder and the mixer
 * and refills it between renders.
 */
#include "audio/Mixer.h"
#include "audio/Decoder.h"
#include "audio/Stream.h"

#include "SoundWav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Vantorel;

namespace {

constexpr int kRate = 48000;

// With one value throughout, a check can read any frame inside the sound without caring about its
// exact position.
SampleBuffer Constant(float value, std::size_t frames, int rate = kRate, int channels = 1)
{
    SampleBuffer buffer;
    buffer.rate = rate;
    buffer.channels = channels;
    buffer.samples.assign(frames * static_cast<std::size_t>(channels), value);
    return buffer;
}

// The command keeps a pointer to the buffer, so pass a named buffer that lives as long as the
// mixer may read it, not a temporary.
AudioCommand Play(std::int32_t id, const SampleBuffer& buffer, float volume = 1, float pan = 0,
                  bool loop = false)
{
    AudioCommand command;
    command.kind = AudioCommand::Kind::Play;
    command.id = id;
    command.buffer = &buffer;
    command.volume = volume;
    command.pan = pan;
    command.loop = loop;
    return command;
}

AudioCommand Simple(AudioCommand::Kind kind, std::int32_t id, float volume = 1)
{
    AudioCommand command;
    command.kind = kind;
    command.id = id;
    command.volume = volume;
    return command;
}

// Renders `frames` stereo frames.
std::vector<float> Render(Mixer& mixer, std::size_t frames)
{
    // Frame n has its left sample at 2n and its right one at 2n + 1; the index sums in the tests
    // rest on this.
    std::vector<float> out(frames * 2);
    mixer.Render(out.data(), frames);
    return out;
}

// Measures the left channel's pitch from its rising zero crossings: the whole periods between the
// first and the last, divided by the time between them. Crossings at frames 48, 96 and 144 at
// 48000 Hz give 2 * 48000 / 96 = 1000 Hz. Fewer than two crossings give 0, which also avoids
// dividing by zero.
double Frequency(const std::vector<float>& stereo, int rate)
{
    std::size_t crossings = 0, first = 0, last = 0;
    for (std::size_t i = 1; i < stereo.size() / 2; ++i) {
        if (stereo[2 * (i - 1)] < 0.0f && stereo[2 * i] >= 0.0f) {
            if (crossings++ == 0)
                first = i;
            last = i;
        }
    }
    return crossings < 2 ? 0.0
                         : static_cast<double>(crossings - 1) * rate / static_cast<double>(last - first);
}

} // namespace

TEST(Mixer, OverlappingPlaysSumAndStopSilencesEveryVoiceOfTheSound)
{
    const SampleBuffer quarter = Constant(0.25f, 4800);
    const SampleBuffer other = Constant(0.125f, 4800);
    Mixer mixer(kRate);
    mixer.Send(Play(1, quarter));
    mixer.Send(Play(1, quarter));
    mixer.Send(Play(2, other));
    std::vector<float> out = Render(mixer, 64);
    // 0.25 + 0.25 + 0.125: the second play of sound 1 adds a voice and does not restart the first.
    // Indexes 10 and 11 are the two channels of frame 5.
    EXPECT_FLOAT_EQ(out[10], 0.625f);
    EXPECT_FLOAT_EQ(out[11], 0.625f);
    EXPECT_EQ(mixer.ActiveVoices(), 3u);

    AudioCommand stop = Simple(AudioCommand::Kind::Stop, 1);
    // Processed must return this number once a render has carried out the command.
    stop.sequence = 7;
    mixer.Send(stop);
    out = Render(mixer, 64);
    EXPECT_FLOAT_EQ(out[0], 0.125f);
    EXPECT_EQ(mixer.ActiveVoices(), 1u);
    EXPECT_EQ(mixer.Processed(), 7u); // what the stop released is no longer read
}

TEST(Mixer, ASoundEndsOnItsLastFrameUnlessItLoops)
{
    const SampleBuffer shortSound = Constant(0.5f, 100);
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        Mixer mixer(kRate);
        mixer.Send(Play(1, shortSound, 1, 0, loop));
        const std::vector<float> out = Render(mixer, 1000);
        // The sound covers frames 0 to 99. The checks use 98 and 101, which leaves the frames
        // right at the edge free.
        EXPECT_FLOAT_EQ(out[2 * 98], 0.5f);
        if (loop) {
            EXPECT_FLOAT_EQ(out[2 * 500], 0.5f);
            EXPECT_FLOAT_EQ(out[2 * 999], 0.5f);
            EXPECT_EQ(mixer.ActiveVoices(), 1u);
        } else {
            EXPECT_FLOAT_EQ(out[2 * 101], 0.0f);
            EXPECT_FLOAT_EQ(out[2 * 999], 0.0f);
            EXPECT_EQ(mixer.ActiveVoices(), 0u);
        }
    }
}

TEST(Mixer, PanIsALinearBalance)
{
    const SampleBuffer mono = Constant(0.5f, 4800);
    // Left and right differ, so swapped or blended channels would show up in the results.
    const SampleBuffer stereo = [] {
        SampleBuffer b = Constant(0.0f, 4800, kRate, 2);
        for (std::size_t i = 0; i < b.samples.size(); i += 2) {
            b.samples[i] = 0.5f;
            b.samples[i + 1] = 0.25f;
        }
        return b;
    }();
    struct Case {
        float pan;
        float left;
        float right;
    };
    // Left gain is min(1, 1 - pan) and right gain min(1, 1 + pan). For pan 0.5 that is 0.5 and 1,
    // so the centre plays both sides at full level and panning only lowers the far side.
    const Case cases[] = {{0.0f, 1, 1}, {-1.0f, 1, 0}, {1.0f, 0, 1}, {0.5f, 0.5f, 1}, {-0.25f, 1, 0.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        Mixer mixer(kRate);
        mixer.Send(Play(1, mono, 1, c.pan));
        std::vector<float> out = Render(mixer, 16);
        EXPECT_FLOAT_EQ(out[8], 0.5f * c.left);
        EXPECT_FLOAT_EQ(out[9], 0.5f * c.right);

        Mixer two(kRate);
        two.Send(Play(1, stereo, 1, c.pan));
        out = Render(two, 16);
        // A stereo source keeps its channels apart: at pan -1 the left stays 0.5 and does not take
        // in the right channel's 0.25.
        EXPECT_FLOAT_EQ(out[8], 0.5f * c.left);
        EXPECT_FLOAT_EQ(out[9], 0.25f * c.right);
    }
}

TEST(Mixer, VoiceSoundAndMasterVolumesMultiplyAndTheSumIsClamped)
{
    const SampleBuffer tenth = Constant(0.1f, 48000);
    Mixer mixer(kRate);
    AudioCommand play = Play(1, tenth, 2.0f);
    play.soundVolume = 0.5f;
    mixer.Send(play);
    // 0.1 * 2 (voice) * 0.5 (sound) = 0.1.
    EXPECT_FLOAT_EQ(Render(mixer, 8)[4], 0.1f);

    // VOLUME changes the voices already playing; MASTER everything.
    mixer.Send(Simple(AudioCommand::Kind::Volume, 1, 3.0f));
    // The new sound volume replaces 0.5 and leaves the voice's own 2 in place: 0.1 * 2 * 3 = 0.6.
    EXPECT_FLOAT_EQ(Render(mixer, 8)[4], 0.6f);
    mixer.Send(Simple(AudioCommand::Kind::Master, 0, 0.5f));
    EXPECT_FLOAT_EQ(Render(mixer, 8)[4], 0.3f);
    mixer.Send(Simple(AudioCommand::Kind::Volume, 2, 0.0f)); // another sound: no change here
    EXPECT_FLOAT_EQ(Render(mixer, 8)[4], 0.3f);

    mixer.Send(Simple(AudioCommand::Kind::Master, 0, 4.0f));
    const std::vector<float> loud = Render(mixer, 8);
    EXPECT_FLOAT_EQ(loud[4], 1.0f); // 2.4 clamped
    const SampleBuffer negative = Constant(-0.9f, 48000);
    mixer.Send(Simple(AudioCommand::Kind::Stop, 1));
    mixer.Send(Play(2, negative));
    // -0.9 * 4 is clamped at the lower end. The earlier zero volume for sound 2 does not mute this
    // play, which brings its own soundVolume.
    EXPECT_FLOAT_EQ(Render(mixer, 8)[4], -1.0f);
}

TEST(Mixer, ThirtyTwoVoicesAndTheOldestThatDoesNotLoopMakesWay)
{
    const SampleBuffer sound = Constant(0.01f, 48000);
    Mixer mixer(kRate);
    // Voice 1 loops and is the oldest; 2..32 do not loop.
    mixer.Send(Play(1, sound, 1, 0, true));
    for (std::int32_t id = 2; id <= 32; ++id)
        mixer.Send(Play(id, sound));
    Render(mixer, 8);
    EXPECT_EQ(mixer.ActiveVoices(), kMaxVoices);

    // The 33rd takes the place of 2, the oldest voice that does not loop.
    mixer.Send(Play(33, sound));
    Render(mixer, 8);
    EXPECT_EQ(mixer.ActiveVoices(), 32u);
    // The count alone cannot tell which voice gave way. Stopping 2 changes nothing, so 2 was the
    // one replaced.
    mixer.Send(Simple(AudioCommand::Kind::Stop, 2));
    Render(mixer, 8);
    EXPECT_EQ(mixer.ActiveVoices(), 32u) << "voice 2 was already gone";
    mixer.Send(Simple(AudioCommand::Kind::Stop, 1));
    mixer.Send(Simple(AudioCommand::Kind::Stop, 33));
    Render(mixer, 8);
    EXPECT_EQ(mixer.ActiveVoices(), 30u) << "the looping voice and the new one both played";

    // When every voice loops, a new play does not start.
    Mixer looping(kRate);
    for (std::int32_t id = 1; id <= 32; ++id)
        looping.Send(Play(id, sound, 1, 0, true));
    looping.Send(Play(99, sound));
    Render(looping, 8);
    EXPECT_EQ(looping.ActiveVoices(), 32u);
    // If 99 had pushed out a looping voice, this stop would bring the count down to 31.
    looping.Send(Simple(AudioCommand::Kind::Stop, 99));
    Render(looping, 8);
    EXPECT_EQ(looping.ActiveVoices(), 32u);
}

TEST(Mixer, OtherRatesAreResampledToTheOutputRate)
{
    struct Case {
        int sourceRate;
        int outputRate;
    };
    for (const Case c : {Case{24000, 48000}, Case{44100, 48000}, Case{48000, 44100}, Case{96000, 48000}}) {
        SCOPED_TRACE(c.sourceRate);
        SampleBuffer sine;
        sine.rate = c.sourceRate;
        const auto frames = static_cast<std::size_t>(c.sourceRate / 2); // half a second
        for (std::size_t i = 0; i < frames; ++i)
            sine.samples.push_back(static_cast<float>(
                0.5 * std::sin(2 * 3.14159265358979323846 * 1000.0 * static_cast<double>(i) / c.sourceRate)));
        Mixer mixer(c.outputRate);
        mixer.Send(Play(1, sine));
        // Renders a full second, twice the length of the sound, so that its end lies inside the
        // output.
        const std::vector<float> out = Render(mixer, static_cast<std::size_t>(c.outputRate));
        // Played frame for frame, the 24000 Hz source would come out at 2000 Hz on a 48000 Hz
        // output.
        EXPECT_NEAR(Frequency(out, c.outputRate), 1000.0, 2.0);
        // It lasts half a second at the output rate too.
        std::size_t lastSound = 0;
        for (std::size_t i = 0; i < out.size() / 2; ++i) {
            if (out[2 * i] != 0.0f)
                lastSound = i;
        }
        // For a 44100 Hz output the last sounding frame should be near 22050, give or take three
        // frames.
        EXPECT_NEAR(static_cast<double>(lastSound), c.outputRate / 2.0, 3.0);
    }
}

TEST(Mixer, AStreamedVoicePlaysWhatTheDecoderGivesAndReleasesItsStream)
{
    const std::string wav = SoundWav::MakeWith([&](SoundWav::Fields& f) {
        f.rate = kRate;
        f.data = SoundWav::Sine16(500, kRate, 9600, 0.5);
    });
    // Shared, because three decoders in this test are opened on the same bytes.
    auto bytes = std::make_shared<MemoryBytes>(SoundWav::Bytes(wav));
    Stream stream(OpenWavDecoder(bytes), false, 2048);
    // The first fill has to come before the first render, or the voice would start with nothing to
    // read.
    ASSERT_TRUE(stream.Fill()); // the ring holds 2048 of 9600 frames

    Mixer mixer(kRate);
    AudioCommand play;
    play.kind = AudioCommand::Kind::Play;
    play.id = 4;
    play.stream = &stream;
    mixer.Send(play);
    std::vector<float> out;
    // A decode thread would fill between renders: here the test does.
    for (int block = 0; block < 30; ++block) {
        const std::vector<float> part = Render(mixer, 512);
        out.insert(out.end(), part.begin(), part.end());
        stream.Fill();
    }
    EXPECT_EQ(stream.underruns.load(), 0u);
    // Set once the mixer has finished with the stream; until then the stream must stay alive, as
    // the command holds a plain pointer to it.
    EXPECT_TRUE(stream.released.load());
    EXPECT_EQ(mixer.ActiveVoices(), 0u);
    EXPECT_NEAR(Frequency(out, kRate), 500.0, 1.0);
    std::unique_ptr<Decoder> reference = OpenWavDecoder(bytes);
    std::vector<float> expected(9600);
    ASSERT_EQ(reference->Read(expected.data(), 9600), 9600u);
    // One period of 500 Hz is 96 frames, so a step of 97 moves one frame along the wave each time
    // and the checks reach every part of it.
    for (std::size_t i = 0; i < 9600; i += 97)
        ASSERT_FLOAT_EQ(out[2 * i], expected[i]) << i;
    EXPECT_FLOAT_EQ(out[2 * 9601], 0.0f);

    // Looping: the decoder starts again at its end.
    Stream looped(OpenWavDecoder(bytes), true, 4096);
    looped.Fill();
    play.stream = &looped;
    Mixer again(kRate);
    again.Send(play);
    // 60 blocks are 30720 frames, a little over three passes through the 9600, so the restart is
    // crossed several times.
    for (int block = 0; block < 60; ++block) {
        Render(again, 512);
        looped.Fill();
    }
    EXPECT_EQ(again.ActiveVoices(), 1u);
    EXPECT_FALSE(looped.released.load());
    // A looping stream does not run out, so it takes a stop, and the render that carries it out,
    // to release it.
    again.Send(Simple(AudioCommand::Kind::Stop, 4));
    Render(again, 8);
    EXPECT_TRUE(looped.released.load());
}
