/*
 * Reads RIFF WAVE data as interleaved float frames and picks the decoder for a sound from its
 * first bytes. ParseWav walks the chunks and fills a WavLayout; WavDecoder relies on that layout
 * without checking it again, reading the data chunk piece by piece and converting each piece to
 * floats. SniffSound and OpenDecoder serve both kinds of sound, handing Ogg data on to
 * OpenVorbisDecoder.
 */
#include "audio/Decoder.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace Vantorel {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

std::uint16_t Le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Le32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A float sample that is not a number would silence every voice mixed with
// it; one far beyond full scale would deafen them. Neither survives here.
float Sanitize(float value)
{
    if (!std::isfinite(value))
        return 0.0f;
    return value < -8.0f ? -8.0f : value > 8.0f ? 8.0f : value;
}

class WavDecoder final : public Decoder {
  public:
    WavDecoder(std::shared_ptr<const ByteSource> source, const WavLayout& wav)
        : bytes(std::move(source)), layout(wav)
    {
        format.channels = wav.channels;
        format.rate = wav.rate;
        format.frames = wav.frames;
    }

    std::size_t Read(float* out, std::size_t frames) override
    {
        const std::size_t frameBytes =
            static_cast<std::size_t>(layout.bytesPerSample) * static_cast<std::size_t>(layout.channels);
        std::size_t done = 0;
        while (done < frames && position < layout.frames) {
            std::size_t count = frames - done;
            if (count > kChunkFrames)
                count = kChunkFrames;
            // The last piece is cut to what is left: 10000 frames are read as 4096, 4096 and 1808.
            if (count > layout.frames - position)
                count = static_cast<std::size_t>(layout.frames - position);
            chunk.resize(count * frameBytes);
            if (!bytes->ReadAt(layout.dataOffset + position * frameBytes, chunk.data(), chunk.size())) {
                // With position at the end, later reads return 0 until Rewind.
                position = layout.frames; // the file changed under us: the sound ends here
                break;
            }
            const auto channels = static_cast<std::size_t>(layout.channels);
            Convert(chunk.data(), count * channels, out + done * channels);
            position += count;
            done += count;
        }
        return done;
    }

    bool Rewind() override
    {
        // Nothing else needs resetting, as each read computes its file offset from position.
        position = 0;
        return true;
    }

  private:
    static constexpr std::size_t kChunkFrames = 4096;

    void Convert(const unsigned char* p, std::size_t samples, float* out) const
    {
        switch (layout.bytesPerSample) {
        case 1:
            // Samples of 8 bits are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255
            // gives about 0.992.
            for (std::size_t i = 0; i < samples; ++i)
                out[i] = (static_cast<float>(p[i]) - 128.0f) * (1.0f / 128.0f);
            break;
        case 2:
            // The cast to a signed type brings the sign back: bytes 00 80 are 0x8000, so -32768,
            // which gives -1.
            for (std::size_t i = 0; i < samples; ++i)
                out[i] = static_cast<float>(static_cast<std::int16_t>(Le16(p + 2 * i))) * (1.0f / 32768.0f);
            break;
        case 3:
            for (std::size_t i = 0; i < samples; ++i) {
                const unsigned char* s = p + 3 * i;
                // The 24 bits to the top of a 32-bit word keep the sign.
                const auto word = static_cast<std::int32_t>((static_cast<std::uint32_t>(s[0]) << 8) |
                                                            (static_cast<std::uint32_t>(s[1]) << 16) |
                                                            (static_cast<std::uint32_t>(s[2]) << 24));
                // Bytes FF FF FF become 0xFFFFFF00, which is -256; divided by 2^31 that is
                // -1/2^23, one step below zero.
                out[i] = static_cast<float>(word) * (1.0f / 2147483648.0f);
            }
            break;
        // Four bytes per sample, the only size left, since ParseFormatChunk lets through 1 to 4.
        default:
            for (std::size_t i = 0; i < samples; ++i) {
                const std::uint32_t bits = Le32(p + 4 * i);
                if (layout.isFloat) {
                    float value;
                    // Copies the bit pattern; a pointer cast would break the aliasing rules.
                    std::memcpy(&value, &bits, sizeof value);
                    out[i] = Sanitize(value);
                } else {
                    out[i] = static_cast<float>(static_cast<std::int32_t>(bits)) * (1.0f / 2147483648.0f);
                }
            }
            break;
        }
    }

    std::shared_ptr<const ByteSource> bytes;
    WavLayout layout;
    std::uint64_t position = 0;
    std::vector<unsigned char> chunk;
};

// Writes to layout only once every check has passed. The caller must have read at least size bytes
// into fmt.
bool ParseFormatChunk(const unsigned char* fmt, std::uint32_t size, WavLayout& layout)
{
    // The fields read below end at byte 16.
    if (size < 16)
        return false;
    std::uint16_t tag = Le16(fmt);
    const std::uint16_t channels = Le16(fmt + 2);
    const std::uint32_t rate = Le32(fmt + 4);
    const std::uint16_t blockAlign = Le16(fmt + 12);
    const std::uint16_t bits = Le16(fmt + 14);
    if (tag == kFormatExtensible) {
        // The real format is the first two bytes of the sub-format GUID.
        if (size < 40 || Le16(fmt + 16) < 22)
            return false;
        // Bytes 16 to 23 hold the extension's size, the valid bits and the channel mask, so the
        // GUID starts at 24. The tag found here goes through the same checks as a plain one.
        tag = Le16(fmt + 24);
    }
    if (channels < 1 || channels > 2 || rate < kMinSoundRate || rate > kMaxSoundRate)
        return false;
    if (tag == kFormatPcm) {
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return false;
    } else if (tag == kFormatFloat) {
        if (bits != 32)
            return false;
    } else {
        return false;
    }
    // Read computes the frame size from channels and sample bytes, so a file with padded frames
    // would be read out of step. Stereo at 24 bits has to say 6.
    if (blockAlign != channels * (bits / 8))
        return false;
    layout.channels = channels;
    layout.rate = static_cast<int>(rate);
    layout.bytesPerSample = bits / 8;
    layout.isFloat = tag == kFormatFloat;
    return true;
}

} // namespace

bool ParseWav(const ByteSource& bytes, WavLayout& layout)
{
    const std::uint64_t size = bytes.Size();
    unsigned char header[12];
    if (size < sizeof header || !bytes.ReadAt(0, header, sizeof header))
        return false;
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return false;
    // Chunks are read up to the RIFF size or the file's end, whichever is
    // first: a file cut short still has what it holds checked against it.
    std::uint64_t end = std::uint64_t{Le32(header + 4)} + 8;
    if (end > size)
        end = size;

    bool haveFormat = false;
    bool haveData = false;
    std::uint64_t dataSize = 0;
    std::uint64_t at = 12;
    // Room for the 8-byte chunk header also keeps end - body below from wrapping under zero. The
    // walk stops once both chunks are found, so whatever follows them is not looked at.
    while (at + 8 <= end && !(haveFormat && haveData)) {
        unsigned char chunk[8];
        if (!bytes.ReadAt(at, chunk, sizeof chunk))
            return false;
        const std::uint32_t chunkSize = Le32(chunk + 4);
        const std::uint64_t body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The bound of 1024 is the size of the buffer below; the comparison with end - body
            // avoids a sum.
            if (haveFormat || chunkSize > end - body || chunkSize > 1024)
                return false;
            unsigned char fmt[1024];
            if (!bytes.ReadAt(body, fmt, chunkSize) || !ParseFormatChunk(fmt, chunkSize, layout))
                return false;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (haveData || chunkSize > end - body)
                return false;
            // Only the place and size are noted, because the data chunk may come before the format
            // chunk.
            layout.dataOffset = body;
            dataSize = chunkSize;
            haveData = true;
        } else if (chunkSize > end - body) {
            // Other chunks are skipped unread, but one that claims to reach past the end fails the
            // whole file.
            return false;
        }
        // Chunks start at even offsets.
        at = body + chunkSize + (chunkSize & 1u);
    }
    if (!haveFormat || !haveData)
        return false;
    // Both chunks are known only now, and ParseFormatChunk has made the divisor at least 1. A
    // partial frame at the end is dropped: 1003 bytes of 16-bit stereo give 250 frames.
    layout.frames = dataSize / static_cast<std::uint64_t>(layout.bytesPerSample * layout.channels);
    return true;
}

std::unique_ptr<Decoder> OpenWavDecoder(std::shared_ptr<const ByteSource> bytes)
{
    WavLayout layout;
    // The source is only borrowed for parsing and moved into the decoder afterwards, once the
    // layout holds.
    if (!bytes || !ParseWav(*bytes, layout))
        return nullptr;
    return std::make_unique<WavDecoder>(std::move(bytes), layout);
}

// Looks at the signature alone, so a sound recognised here can still be refused by OpenDecoder.
// The sizes are tested first, which keeps the comparisons inside short input.
SoundKind SniffSound(const unsigned char* start, std::size_t size)
{
    if (size >= 12 && std::memcmp(start, "RIFF", 4) == 0 && std::memcmp(start + 8, "WAVE", 4) == 0)
        return SoundKind::Wav;
    if (size >= 4 && std::memcmp(start, "OggS", 4) == 0)
        return SoundKind::Vorbis;
    return SoundKind::None;
}

// Returns nullptr both for None and when the chosen decoder refuses the bytes, so callers must
// test the result.
std::unique_ptr<Decoder> OpenDecoder(SoundKind kind, std::shared_ptr<const ByteSource> bytes)
{
    switch (kind) {
    case SoundKind::Wav:
        return OpenWavDecoder(std::move(bytes));
    case SoundKind::Vorbis:
        return OpenVorbisDecoder(std::move(bytes));
    case SoundKind::None:
        break;
    }
    return nullptr;
}

} // namespace Vantorel
