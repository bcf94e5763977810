#include "audio/Decoder.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <climits>

namespace Vantorel {
namespace {

class VorbisDecoder final : public Decoder {
  public:
    VorbisDecoder(std::shared_ptr<const ByteSource> source, stb_vorbis* opened, int channels)
        : bytes(std::move(source)), vorbis(opened)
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
    stb_vorbis* vorbis;
    bool ended = false;
};

} // namespace

std::unique_ptr<Decoder> OpenVorbisDecoder(std::shared_ptr<const ByteSource> bytes)
{
    if (!bytes || bytes->Data() == nullptr || bytes->Size() > static_cast<std::uint64_t>(INT_MAX))
        return nullptr;
    int error = 0;
    stb_vorbis* vorbis = stb_vorbis_open_memory(bytes->Data(), static_cast<int>(bytes->Size()), &error, nullptr);
    if (vorbis == nullptr)
        return nullptr;
    const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    if (info.channels < 1 || info.channels > 2 || info.sample_rate < static_cast<unsigned>(kMinSoundRate) ||
        info.sample_rate > static_cast<unsigned>(kMaxSoundRate)) {
        stb_vorbis_close(vorbis);
        return nullptr;
    }
    return std::make_unique<VorbisDecoder>(std::move(bytes), vorbis, info.channels);
}

} // namespace Vantorel
