#include "audio/Decoder.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace Vantorel {
namespace {

constexpr std::size_t kArenaSizes[] = {std::size_t{256} << 10, std::size_t{1} << 20, std::size_t{4} << 20};

class VorbisDecoder final : public Decoder {
  public:
    VorbisDecoder(std::shared_ptr<const ByteSource> source, std::vector<char> memory, stb_vorbis* opened,
                  int channels)
        : bytes(std::move(source)), arena(std::move(memory)), vorbis(opened)
    {
        const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
        format.channels = channels;
        format.rate = static_cast<int>(info.sample_rate);
        format.frames = stb_vorbis_stream_length_in_samples(vorbis);
    }
    ~VorbisDecoder() override { stb_vorbis_close(vorbis); }

    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;

    std::size_t Read(float* out, std::size_t frames) override
    {
        std::size_t done = 0;
        while (done < frames && !ended) {
            std::size_t count = frames - done;
            if (count > kChunkFrames)
                count = kChunkFrames;
            const int got = stb_vorbis_get_samples_float_interleaved(
                vorbis, format.channels, out + done * static_cast<std::size_t>(format.channels),
                static_cast<int>(count) * format.channels);
            if (got <= 0) {
                ended = true;
                break;
            }
            // A damaged file can decode to values that are no numbers, or far
            // beyond full scale: neither may reach the mix.
            float* const first = out + done * static_cast<std::size_t>(format.channels);
            const std::size_t samples =
                static_cast<std::size_t>(got) * static_cast<std::size_t>(format.channels);
            for (std::size_t i = 0; i < samples; ++i) {
                const float value = first[i];
                first[i] = !std::isfinite(value) ? 0.0f : value < -8.0f ? -8.0f : value > 8.0f ? 8.0f : value;
            }
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

    bool Rewind() override
    {
        ended = stb_vorbis_seek_start(vorbis) == 0;
        return !ended;
    }

  private:
    static constexpr std::size_t kChunkFrames = 4096;

    std::shared_ptr<const ByteSource> bytes; // the memory the decoder reads
    std::vector<char> arena;                 // all the decoder's own memory
    stb_vorbis* vorbis;
    bool ended = false;
};

std::uint32_t Le32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The decoder sizes its tables from the comment header's counts without
// checking them against the packet, so a damaged count overflows them. The
// second packet is put together from the Ogg pages here and its vendor and
// comment lengths checked first; false for any header that does not hold.
bool CommentHeaderHolds(const unsigned char* data, std::size_t size)
{
    std::vector<unsigned char> packet;
    std::size_t packetIndex = 0;
    std::size_t at = 0;
    while (at + 27 <= size && packetIndex < 2) {
        if (std::memcmp(data + at, "OggS", 4) != 0)
            return false;
        const std::size_t segments = data[at + 26];
        if (at + 27 + segments > size)
            return false;
        const unsigned char* table = data + at + 27;
        std::size_t body = at + 27 + segments;
        for (std::size_t i = 0; i < segments && packetIndex < 2; ++i) {
            const std::size_t length = table[i];
            if (body + length > size)
                return false;
            if (packetIndex == 1)
                packet.insert(packet.end(), data + body, data + body + length);
            body += length;
            if (length < 255)
                ++packetIndex; // a segment shorter than 255 ends its packet
        }
        at = body;
    }
    if (packetIndex < 2)
        return false;
    // 3, "vorbis", the vendor, the comment count, each comment.
    std::size_t p = 7;
    const auto take = [&](std::uint64_t count) {
        if (count > packet.size() - p)
            return false;
        p += static_cast<std::size_t>(count);
        return true;
    };
    if (packet.size() < p + 4 || packet[0] != 3)
        return false;
    std::uint32_t vendor = Le32(packet.data() + p);
    p += 4;
    if (!take(vendor) || packet.size() - p < 4)
        return false;
    const std::uint32_t comments = Le32(packet.data() + p);
    p += 4;
    if (std::uint64_t{comments} * 4 > packet.size() - p)
        return false;
    for (std::uint32_t i = 0; i < comments; ++i) {
        if (packet.size() - p < 4)
            return false;
        vendor = Le32(packet.data() + p);
        p += 4;
        if (!take(vendor))
            return false;
    }
    return true;
}

} // namespace

std::unique_ptr<Decoder> OpenVorbisDecoder(std::shared_ptr<const ByteSource> bytes)
{
    if (!bytes || bytes->Data() == nullptr || bytes->Size() > static_cast<std::uint64_t>(INT_MAX))
        return nullptr;
    if (!CommentHeaderHolds(bytes->Data(), static_cast<std::size_t>(bytes->Size())))
        return nullptr;
    // The decoder takes its memory from an arena of ours, so a damaged header
    // that asks for gigabytes is refused rather than allocated. Ordinary
    // files need well under the first size.
    std::vector<char> arena;
    stb_vorbis* vorbis = nullptr;
    for (const std::size_t size : kArenaSizes) {
        arena.assign(size, 0);
        stb_vorbis_alloc alloc{arena.data(), static_cast<int>(arena.size())};
        int error = 0;
        vorbis = stb_vorbis_open_memory(bytes->Data(), static_cast<int>(bytes->Size()), &error, &alloc);
        if (vorbis != nullptr || error != VORBIS_outofmem)
            break;
    }
    if (vorbis == nullptr)
        return nullptr;
    const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    if (info.channels < 1 || info.channels > 2 || info.sample_rate < static_cast<unsigned>(kMinSoundRate) ||
        info.sample_rate > static_cast<unsigned>(kMaxSoundRate)) {
        stb_vorbis_close(vorbis);
        return nullptr;
    }
    return std::make_unique<VorbisDecoder>(std::move(bytes), std::move(arena), vorbis, info.channels);
}

} // namespace Vantorel
