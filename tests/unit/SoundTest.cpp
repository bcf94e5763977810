/*
 * Checks the sound path from script lines to decoded samples. Text lines become sound requests,
 * which the protocol state collects only when sound was agreed. WAV and Ogg Vorbis bytes, built in
 * memory or read from fixtures, go through the decoders and the loader, which either decodes a
 * sound whole into a buffer or leaves it to be streamed. Where both forms are tested on the same
 * tone, they must give identical samples. Damaged input has to end in a plain error or a shorter
 * sound.
 */
#include "audio/Decoder.h"
#include "audio/SoundFile.h"
#include "scripting/Protocol.h"
#include "scripting/SoundLines.h"

#include "SoundWav.h"
#include "StreamCapture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

using namespace Vantorel;

namespace {

// 268435456 bytes, far above the 192000 that the one-second WAV tone needs, so this budget does
// not refuse the test sounds. The 64-bit operand makes the shift a 64-bit one.
constexpr std::uint64_t kMaxSoundBudgetForTest = std::uint64_t{256} << 20;

using Kind = SoundRequest::Kind;

std::shared_ptr<const ByteSource> Memory(const std::string& bytes)
{
    return std::make_shared<MemoryBytes>(SoundWav::Bytes(bytes));
}

// Reads from the decoder's current position to the end, so a second call needs a Rewind first.
// Read counts in frames while the result holds interleaved samples: a stereo sound of 1500 frames
// arrives as 1000 and 500 frames and gives 3000 floats.
std::vector<float> DecodeAll(Decoder& decoder)
{
    std::vector<float> out;
    const auto channels = static_cast<std::size_t>(decoder.Format().channels);
    std::vector<float> piece(1000 * channels);
    for (;;) {
        const std::size_t got = decoder.Read(piece.data(), 1000);
        if (got == 0)
            return out;
        // Only the first got * channels values are new; after a short read the rest of piece still
        // holds older samples.
        out.insert(out.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got * channels));
    }
}

// Upward zero crossings a second of one channel.
double Frequency(const std::vector<float>& samples, std::size_t channels, int rate)
{
    std::size_t crossings = 0;
    std::size_t first = 0;
    std::size_t last = 0;
    // Starts at the second frame, since each sample is compared with the one a frame earlier.
    // Stepping by channels keeps to the first channel.
    for (std::size_t i = channels; i < samples.size(); i += channels) {
        if (samples[i - channels] < 0.0f && samples[i] >= 0.0f) {
            if (crossings == 0)
                first = i / channels;
            last = i / channels;
            ++crossings;
        }
    }
    // One full period takes two crossings. This also keeps the division below from having last
    // equal to first.
    if (crossings < 2)
        return 0.0;
    // The crossings enclose one period fewer than their number: 11 crossings over 1000 frames at
    // rate 44000 give 10 * 44000 / 1000 = 440.
    return static_cast<double>(crossings - 1) * rate / static_cast<double>(last - first);
}

std::string ReadFixture(const char* name)
{
    // Binary mode keeps Windows from translating line ends inside the data. A file that cannot be
    // opened gives an empty string, not an error.
    std::ifstream file(std::string(VANTOREL_TEST_DATA) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

TEST(SoundLines, GoodLinesParseAndBadOnesAreDropped)
{
    struct Case {
        const char* line;
        Kind kind;
        std::int32_t id;
        float volume;
        float pan;
        bool loop;
        const char* path;
    };
    // Fields a line does not carry keep their defaults: volume 1, pan 0, no loop, id 0. Volume is
    // held to 0 through 4 and pan to -1 through 1, so 1e9 becomes 4. One empty field at the end is
    // accepted, and an empty path still parses.
    const Case cases[] = {
        {"SOUND|1|sounds/hit.wav", Kind::Load, 1, 1, 0, false, "sounds/hit.wav"},
        {"SOUND|7|a|b c.ogg", Kind::Load, 7, 1, 0, false, "a|b c.ogg"}, // the path is the rest
        {"SOUND|2147483647|/abs/x.wav", Kind::Load, 2147483647, 1, 0, false, "/abs/x.wav"},
        {"SOUND|3|", Kind::Load, 3, 1, 0, false, ""},
        {"PLAY|3|0.5|-0.25|1", Kind::Play, 3, 0.5f, -0.25f, true, ""},
        {"PLAY|3|1|0|0|", Kind::Play, 3, 1, 0, false, ""},
        {"PLAY|3|9|-7|2", Kind::Play, 3, 4, -1, false, ""}, // clamped; loop is 1 or not
        {"PLAY|3|-1|7|1", Kind::Play, 3, 0, 1, true, ""},
        {"STOP|12", Kind::Stop, 12, 1, 0, false, ""},
        {"VOLUME|12|0.125", Kind::Volume, 12, 0.125f, 0, false, ""},
        {"VOLUME|12|1e9", Kind::Volume, 12, 4, 0, false, ""},
        {"MASTER|0.75", Kind::Master, 0, 0.75f, 0, false, ""},
        {"MASTER|-3", Kind::Master, 0, 0, 0, false, ""},
        {"SOUND_FREE|5", Kind::Free, 5, 1, 0, false, ""},
        {"MASTER|1|", Kind::Master, 0, 1, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<SoundRequest> request = ParseSoundLine(c.line);
        // Must stop the test here on failure, because the lines below dereference the optional.
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->kind, c.kind);
        EXPECT_EQ(request->id, c.id);
        EXPECT_FLOAT_EQ(request->volume, c.volume);
        EXPECT_FLOAT_EQ(request->pan, c.pan);
        EXPECT_EQ(request->loop, c.loop);
        EXPECT_EQ(request->path, c.path);
    }
    // One bad field drops the whole line; no default takes its place. Finite numbers out of range
    // are clamped, but an infinity is refused. A single trailing bar passes, while the second one
    // in "MASTER|1||" makes a field too many.
    const char* const dropped[] = {
        // Ids: decimal 1 to 2147483647 only.
        "SOUND|0|x.wav",
        "SOUND|2147483648|x.wav",
        "SOUND|-1|x.wav",
        "SOUND| 1|x.wav",
        "SOUND|1x|x.wav",
        "SOUND|1",
        "STOP|",
        "STOP|0x10",
        // Field counts.
        "PLAY|3|1|0",
        "PLAY|3|1|0|0|0",
        "STOP|1|2",
        "MASTER|1||",
        "VOLUME|1",
        "SOUND_FREE|1|2",
        // Numbers that do not convert, NaN, infinities.
        "PLAY|3|loud|0|0",
        "PLAY|3|1|nan|0",
        "PLAY|3|inf|0|0",
        "VOLUME|3|-inf",
        "MASTER|NaN",
        "MASTER|",
        "PLAY|3|1|0|x",
    };
    for (const char* line : dropped)
        EXPECT_FALSE(ParseSoundLine(line).has_value()) << line;
    // Only the word and the bar after it decide: "PLAY" lacks the bar, while "SOUND_FREE|" counts
    // although its id is missing.
    EXPECT_FALSE(IsSoundLine("SOUNDS|1|x"));
    EXPECT_FALSE(IsSoundLine("PLAY"));
    EXPECT_TRUE(IsSoundLine("SOUND_FREE|"));
}

TEST(SoundLines, CountOnlyWhereSoundWasAgreed)
{
    const char* lines[] = {"SOUND|1|a.wav", "PLAY|1|1|0|0", "STOP|1",
                           "VOLUME|1|2",    "MASTER|1",     "SOUND_FREE|1"};
    for (const bool agreed : {false, true}) {
        ProtocolState state;
        // The offer is the same in both rounds, so the difference in behaviour can only come from
        // what was agreed.
        state.offered = kEngineFeatures;
        state.agreed = agreed ? Bit(Feature::Sound) : Bit(Feature::Text);
        StreamCapture capture;
        for (const char* line : lines)
            HandleLine(state, line);
        HandleLine(state, "PLAY|1|x|0|0"); // malformed: dropped without a word where agreed
        state.log.End();
        if (agreed) {
            // Six good lines give six requests in the order they came; the malformed one adds
            // none.
            ASSERT_EQ(state.soundRequests.size(), 6u);
            EXPECT_EQ(state.soundRequests[0].path, "a.wav");
            EXPECT_EQ(state.soundRequests[5].kind, Kind::Free);
            EXPECT_EQ(capture.Out(), "");
        } else {
            // Without agreement these lines are ordinary script output, so they are logged under
            // the ScriptHost prefix instead of becoming requests.
            EXPECT_TRUE(state.soundRequests.empty());
            EXPECT_NE(capture.Out().find("[Info] [ScriptHost] SOUND|1|a.wav\n"), std::string::npos);
            EXPECT_NE(capture.Out().find("[Info] [ScriptHost] SOUND_FREE|1\n"), std::string::npos);
        }
    }
    EXPECT_NE(FormatProtocolOffer(kEngineFeatures).find("sound"), std::string::npos);
}

TEST(WavDecoder, EveryEncodingReadsAsFloat)
{
    struct Case {
        const char* name;
        std::uint16_t tag;
        std::uint16_t bits;
        std::string data; // two samples
        float first;
        float second;
    };
    std::string f32;
    const float floats[] = {0.5f, -0.25f};
    f32.append(reinterpret_cast<const char*>(floats), sizeof floats);
    // WAV data is little-endian. 8-bit samples are unsigned around 128: 0xC0 is 192, and (192 -
    // 128) / 128 = 0.5. Wider integers are signed: the bytes 00 E0 are 0xE000, or -8192, and -8192
    // / 32768 = -0.25. The string lengths are given because a literal would otherwise end at its
    // first zero byte.
    const Case cases[] = {
        {"8-bit", 1, 8, std::string("\xC0\x40", 2), 0.5f, -0.5f},
        {"16-bit", 1, 16, std::string("\x00\x40\x00\xE0", 4), 0.5f, -0.25f},
        {"24-bit", 1, 24, std::string("\x00\x00\x40\x00\x00\xE0", 6), 0.5f, -0.25f},
        {"32-bit", 1, 32, std::string("\x00\x00\x00\x40\x00\x00\x00\xE0", 8), 0.5f, -0.25f},
        {"float", 3, 32, f32, 0.5f, -0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundWav::Fields fields;
        fields.tag = c.tag;
        fields.bits = c.bits;
        fields.rate = 22050;
        fields.data = c.data;
        std::unique_ptr<Decoder> decoder = OpenWavDecoder(Memory(SoundWav::Make(fields)));
        ASSERT_TRUE(decoder);
        EXPECT_EQ(decoder->Format().channels, 1);
        EXPECT_EQ(decoder->Format().rate, 22050);
        EXPECT_EQ(decoder->Format().frames, 2u);
        const std::vector<float> samples = DecodeAll(*decoder);
        ASSERT_EQ(samples.size(), 2u);
        EXPECT_FLOAT_EQ(samples[0], c.first);
        EXPECT_FLOAT_EQ(samples[1], c.second);
        // Rewind starts again from the first frame.
        ASSERT_TRUE(decoder->Rewind());
        EXPECT_EQ(DecodeAll(*decoder), samples);
    }
}

TEST(WavDecoder, StereoOddChunksAndAnExtensibleHeader)
{
    SoundWav::Fields fields;
    fields.channels = 2;
    // The size field says 3, but the next chunk starts after the padding byte. A reader that skips
    // only 3 bytes would look for the next chunk one byte too early.
    fields.before = std::string("LIST\x03\x00\x00\x00xyz\x00", 12); // an odd size, padded
    fields.data = std::string("\x00\x40\x00\xC0", 4);
    std::unique_ptr<Decoder> decoder = OpenWavDecoder(Memory(SoundWav::Make(fields)));
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->Format().channels, 2);
    // Two 16-bit samples make a single stereo frame, left before right.
    EXPECT_EQ(DecodeAll(*decoder), (std::vector<float>{0.5f, -0.5f}));

    // WAVE_FORMAT_EXTENSIBLE with the PCM sub-format: built by hand.
    std::string fmt;
    // The plain fields come first: tag, channels, rate, bytes a second (8000 * 2), block alignment
    // and bits. Then follow the extension's size of 22, the valid bits, the channel mask and the
    // sub-format GUID.
    SoundWav::Put16(fmt, 0xFFFE);
    SoundWav::Put16(fmt, 1);
    SoundWav::Put32(fmt, 8000);
    SoundWav::Put32(fmt, 16000);
    SoundWav::Put16(fmt, 2);
    SoundWav::Put16(fmt, 16);
    SoundWav::Put16(fmt, 22);
    SoundWav::Put16(fmt, 16);
    SoundWav::Put32(fmt, 4);
    SoundWav::Put16(fmt, 1); // the GUID's first two bytes: PCM
    // Fills the GUID up to 16 bytes, which makes the chunk 40 bytes long. The zeros are not the
    // usual tail of the PCM GUID, so the decoder has to accept the format by its first two bytes.
    fmt += std::string(14, '\0');
    std::string body = "WAVEfmt ";
    SoundWav::Put32(body, static_cast<std::uint32_t>(fmt.size()));
    body += fmt + "data";
    SoundWav::Put32(body, 2);
    body += std::string("\x00\x40", 2);
    std::string file = "RIFF";
    // The RIFF size counts everything after its own field, "WAVE" included: 62 bytes here.
    SoundWav::Put32(file, static_cast<std::uint32_t>(body.size()));
    decoder = OpenWavDecoder(Memory(file + body));
    ASSERT_TRUE(decoder);
    EXPECT_EQ(DecodeAll(*decoder), (std::vector<float>{0.5f}));
}

TEST(WavDecoder, MalformedFilesAreNotSounds)
{
    const std::string good = SoundWav::MakeWith([&](SoundWav::Fields& f) { f.data = std::string(8, '\0'); });
    // Shows that the undamaged file opens, so the variants derived from it fail because of their
    // damage.
    ASSERT_TRUE(OpenWavDecoder(Memory(good)));
    struct Case {
        const char* name;
        std::string bytes;
    };
    // In the good file the fmt chunk's contents take bytes 20 to 35 and the data chunk's header
    // bytes 36 to 43. A cut at 30 therefore falls into the first and a cut at 40 into the second.
    std::vector<Case> cases = {
        {"empty", ""},
        {"RIFF only", "RIFF"},
        {"not WAVE", "RIFF\x10\x00\x00\x00WAVX"},
        {"cut in the fmt chunk", good.substr(0, 30)},
        {"cut in the data chunk header", good.substr(0, 40)},
        {"data past the end", SoundWav::MakeWith([&](SoundWav::Fields& f) {
             f.data = std::string(8, '\0');
             // The header claims 108 bytes where only 8 follow.
             f.dataSizeDelta = 100;
         })},
        {"data size near 4 GiB", SoundWav::MakeWith([&](SoundWav::Fields& f) {
             f.data = std::string(8, '\0');
             // 8 - 9 wraps to 0xFFFFFFFF in the unsigned size field. Adding the chunk's offset to
             // that in 32 bits would wrap to a small number and pass a check against the file's
             // end.
             f.dataSizeDelta = -9;
         })},
        {"three channels", SoundWav::MakeWith([&](SoundWav::Fields& f) {
             f.channels = 3;
             // Six bytes are exactly one frame of three 16-bit samples, so the channel count is
             // what is wrong, not the length.
             f.data = std::string(6, '\0');
         })},
        {"12-bit", SoundWav::MakeWith([&](SoundWav::Fields& f) {
             f.bits = 12;
             f.data = std::string(8, '\0');
         })},
        {"64-bit float", SoundWav::MakeWith([&](SoundWav::Fields& f) {
             f.tag = 3;
             f.bits = 64;
             f.data = std::string(8, '\0');
         })},
        {"A-law", SoundWav::MakeWith([&](SoundWav::Fields& f) {
             f.tag = 6;
             f.bits = 8;
             f.data = std::string(8, '\0');
         })},
        {"rate 0", SoundWav::MakeWith([&](SoundWav::Fields& f) {
             f.rate = 0;
             f.data = std::string(8, '\0');
         })},
        {"rate 10 MHz", SoundWav::MakeWith([&](SoundWav::Fields& f) {
             f.rate = 10000000;
             f.data = std::string(8, '\0');
         })},
        {"a chunk past the end",
         SoundWav::MakeWith([&](SoundWav::Fields& f) { f.before = std::string("junk\xFF\xFF\x00\x00", 8); })},
    };
    // A block alignment that disagrees with the channels and bits.
    std::string misaligned = good;
    // Byte 32 is the low byte of the block alignment, which is 2 for mono 16-bit samples.
    misaligned[32] = 3;
    cases.push_back({"block align", misaligned});
    // No data chunk at all.
    std::string noData = good.substr(0, 36);
    // The RIFF size is made to match the shortened file, 36 - 8 = 28, so that the absent chunk is
    // the only fault.
    noData[4] = 28;
    cases.push_back({"no data chunk", noData});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(OpenWavDecoder(Memory(c.bytes)));
        LoadedSound sound;
        // The loader must report the decoder's refusal as NotASound. Its second argument is the
        // memory budget; the streaming size is the optional fourth one.
        EXPECT_EQ(LoadSoundBytes(Memory(c.bytes), kStreamAboveBytes, sound), LoadError::NotASound);
    }
    // A RIFF size beyond the file is taken as the file's end: what it holds still plays.
    EXPECT_TRUE(OpenWavDecoder(Memory(SoundWav::MakeWith([](SoundWav::Fields& f) {
        f.data = std::string(8, '\0');
        f.riffSizeDelta = 1000;
    }))));
}

TEST(SoundFile, FilesThatCannotBeUsedSayWhy)
{
    TempDir dir;
    dir.Write("garbage.wav", "this is no sound at all");
    dir.Write("tone.wav", SoundWav::MakeWith([&](SoundWav::Fields& f) {
                  f.data = SoundWav::Sine16(440, 48000, 4800, 0.5);
              }));
    std::filesystem::create_directory(dir.Path() / "folder.wav");
    struct Case {
        const char* name;
        LoadError error;
    };
    // "tone.wav/x" leads through a regular file, which counts as not found. The garbage file can
    // be read, but its contents are not accepted as a sound.
    std::vector<Case> cases = {
        {"missing.wav", LoadError::NotFound}, {"garbage.wav", LoadError::NotASound},
        {"folder.wav", LoadError::NotAFile},  {"tone.wav/x", LoadError::NotFound},
        {"tone.wav", LoadError::None},
    };
#if !defined(_WIN32)
    // Refused without waiting for a writer.
    ASSERT_EQ(mkfifo((dir.Path() / "fifo.wav").c_str(), 0600), 0);
    cases.push_back({"fifo.wav", LoadError::NotAFile});
    // Joining an absolute path to a directory replaces the directory, so this names the real
    // device. Reading it would never reach an end.
    cases.push_back({"/dev/zero", LoadError::NotAFile});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedSound sound;
        EXPECT_EQ(LoadSoundFile(dir.Path() / c.name, kStreamAboveBytes, sound), c.error);
    }
    EXPECT_STREQ(LoadErrorText(LoadError::TooLong), "too long");
    EXPECT_STREQ(LoadErrorText(LoadError::NotAFile), "not a file");
}

TEST(SoundFile, ShortSoundsDecodeWholeLongOnesStreamAndTheBudgetHolds)
{
    TempDir dir;
    const std::string tone =
        SoundWav::MakeWith([&](SoundWav::Fields& f) { f.data = SoundWav::Sine16(440, 48000, 48000, 0.5); });
    const auto path = dir.Write("tone.wav", tone);

    LoadedSound whole;
    ASSERT_EQ(LoadSoundFile(path, kMaxSoundBudgetForTest, whole), LoadError::None);
    ASSERT_FALSE(whole.Streamed());
    EXPECT_EQ(whole.buffer->Frames(), 48000u);
    // The budget is charged for decoded floats, 48000 * 4 = 192000 bytes, not for the 16-bit
    // samples in the file.
    EXPECT_EQ(whole.memoryBytes, 48000u * sizeof(float));
    EXPECT_NEAR(Frequency(whole.buffer->samples, 1, 48000), 440.0, 1.0);

    // Above the streaming size the file stays on disk and a decoder reads it
    // as it plays; it takes no memory of the budget.
    LoadedSound streamed;
    // The last argument lowers the streaming size to 1024 bytes. The tone holds 96000 bytes of
    // samples, so the same file now streams.
    ASSERT_EQ(LoadSoundFile(path, kMaxSoundBudgetForTest, streamed, 1024), LoadError::None);
    ASSERT_TRUE(streamed.Streamed());
    EXPECT_EQ(streamed.memoryBytes, 0u);
    std::unique_ptr<Decoder> decoder = OpenStreamDecoder(streamed);
    ASSERT_TRUE(decoder);
    // Exact equality is wanted: streaming may change when samples are decoded, not their values.
    EXPECT_EQ(DecodeAll(*decoder), whole.buffer->samples);

    // A sound that would not fit what is left of the budget is too long.
    LoadedSound refused;
    // The budget is one byte short of the 192000 the decoded tone needs.
    EXPECT_EQ(LoadSoundFile(path, 48000 * sizeof(float) - 1, refused), LoadError::TooLong);
}

TEST(VorbisDecoder, DecodesTheToneWholeAndStreamed)
{
    const std::string ogg = ReadFixture("tone440.ogg");
    // Without the fixture the later checks would fail with a misleading decode error.
    ASSERT_FALSE(ogg.empty());
    LoadedSound whole;
    ASSERT_EQ(LoadSoundBytes(Memory(ogg), kMaxSoundBudgetForTest, whole), LoadError::None);
    ASSERT_FALSE(whole.Streamed());
    EXPECT_EQ(whole.buffer->channels, 1);
    EXPECT_EQ(whole.buffer->rate, 22050);
    // The tone lasts about one second at 22050 frames a second; the length may differ by 100
    // frames.
    EXPECT_NEAR(static_cast<double>(whole.buffer->Frames()), 22050.0, 100.0);
    EXPECT_NEAR(Frequency(whole.buffer->samples, 1, 22050), 440.0, 2.0);

    LoadedSound streamed;
    ASSERT_EQ(LoadSoundBytes(Memory(ogg), kMaxSoundBudgetForTest, streamed, 1024), LoadError::None);
    ASSERT_TRUE(streamed.Streamed());
    // Unlike a sound streamed from disk, this one has no file to read from, so its compressed
    // bytes count towards the budget.
    EXPECT_EQ(streamed.memoryBytes, ogg.size()); // the compressed bytes stay in memory
    std::unique_ptr<Decoder> decoder = OpenStreamDecoder(streamed);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(DecodeAll(*decoder), whole.buffer->samples);
    ASSERT_TRUE(decoder->Rewind());
    EXPECT_EQ(DecodeAll(*decoder).size(), whole.buffer->samples.size());

    const std::string stereo = ReadFixture("stereo1k.ogg");
    LoadedSound two;
    ASSERT_EQ(LoadSoundBytes(Memory(stereo), kMaxSoundBudgetForTest, two), LoadError::None);
    EXPECT_EQ(two.buffer->channels, 2);
    EXPECT_NEAR(Frequency(two.buffer->samples, 2, two.buffer->rate), 1000.0, 4.0);
}

TEST(VorbisDecoder, BrokenOggFilesAreNotSoundsOrEndEarly)
{
    const std::string ogg = ReadFixture("tone440.ogg");
    // Each cut ends before the headers a decoder needs are complete: 4 bytes hold just the Ogg
    // page marker.
    for (const std::size_t keep : {std::size_t{4}, std::size_t{30}, std::size_t{200}}) {
        SCOPED_TRACE(keep);
        LoadedSound sound;
        EXPECT_EQ(LoadSoundBytes(Memory(ogg.substr(0, keep)), kMaxSoundBudgetForTest, sound),
                  LoadError::NotASound);
    }
    // A comment header whose counts do not fit its packet: the decoder would
    // size its tables from them.
    for (const std::uint32_t count : {0x40000001u, 0xFFFFFFFFu, 100000u}) {
        SCOPED_TRACE(count);
        std::string damaged = ogg;
        const std::size_t header = damaged.find("\x03vorbis");
        ASSERT_NE(header, std::string::npos);
        // Skips the packet type byte and the six letters of "vorbis" to reach the vendor text's
        // length.
        const std::size_t vendorAt = header + 7;
        // The length is little-endian, and its two low bytes are enough for the fixture. Going
        // through unsigned char keeps a byte of 0x80 or more from being sign-extended.
        const auto vendor = static_cast<std::uint32_t>(static_cast<unsigned char>(damaged[vendorAt])) |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(damaged[vendorAt + 1]))
                                << 8;
        // The comment count follows the four length bytes and the vendor text.
        const std::size_t countAt = vendorAt + 4 + vendor;
        // Writes the count low byte first: 100000 is 0x186A0 and becomes A0 86 01 00.
        for (int i = 0; i < 4; ++i)
            damaged[countAt + static_cast<std::size_t>(i)] = static_cast<char>((count >> (8 * i)) & 0xFF);
        LoadedSound sound;
        EXPECT_EQ(LoadSoundBytes(Memory(damaged), kMaxSoundBudgetForTest, sound), LoadError::NotASound);
        std::string vendorTooLong = ogg;
        // Setting the third length byte makes the vendor text claim at least 0x7F0000 bytes, or
        // 8323072, which runs past its packet.
        vendorTooLong[vendorAt + 2] = 0x7F;
        EXPECT_EQ(LoadSoundBytes(Memory(vendorTooLong), kMaxSoundBudgetForTest, sound), LoadError::NotASound);
    }
    // Cut in the audio: what is there decodes, then the sound ends.
    LoadedSound cut;
    const LoadError error =
        LoadSoundBytes(Memory(ogg.substr(0, ogg.size() - 400)), kMaxSoundBudgetForTest, cut);
    ASSERT_EQ(error, LoadError::None);
    std::uint64_t frames = 0;
    // Either form of loading is accepted, as only the number of frames matters here.
    if (cut.Streamed()) {
        std::unique_ptr<Decoder> decoder = OpenStreamDecoder(cut);
        ASSERT_TRUE(decoder);
        // DecodeAll returns samples; they equal frames because this fixture is mono.
        frames = DecodeAll(*decoder).size();
    } else {
        frames = cut.buffer->Frames();
    }
    // The bounds show that a good part was decoded and that the cut made the sound shorter than
    // its full second.
    EXPECT_GT(frames, 1000u);
    EXPECT_LT(frames, 22050u);
    // Bytes flipped all through the audio pages: never a crash.
    std::string flipped = ogg;
    // XOR with a nonzero value changes each byte it touches, and the fixed step damages the same
    // bytes on every run.
    for (std::size_t i = 200; i < flipped.size(); i += 7)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
    LoadedSound noisy;
    const LoadError noise = LoadSoundBytes(Memory(flipped), kMaxSoundBudgetForTest, noisy);
    // Damaged data may still decode to noise or be refused; both are valid results, but no other
    // error is.
    EXPECT_TRUE(noise == LoadError::None || noise == LoadError::NotASound);
}
