/*
 * Turns a file or a block of bytes into a LoadedSound: a short sound becomes one float buffer, a
 * longer one keeps its byte source for decoders opened later. LoadSoundFile picks between a copy
 * in memory and the open file, then hands over to LoadSoundBytes, which sniffs the kind, opens a
 * decoder and decides by decoded size. OpenStreamDecoder then opens a fresh decoder on the kept
 * bytes at each call.
 */
#include "audio/SoundFile.h"

#include <vector>

namespace Vantorel {
namespace {

// Decodes everything into one buffer; false when it would take more than
// the limit (the frame count in the file may be wrong, so it is watched).
bool DecodeWhole(Decoder& decoder, std::uint64_t limitBytes, SampleBuffer& buffer)
{
    const SoundFormat& format = decoder.Format();
    const auto channels = static_cast<std::size_t>(format.channels);
    buffer.channels = format.channels;
    buffer.rate = format.rate;
    const std::uint64_t expected = format.frames * channels * sizeof(float);
    // Reserving only saves regrowth: a count of 0 reserves nothing, and the loop below still takes
    // whatever the decoder yields.
    if (expected <= limitBytes)
        buffer.samples.reserve(static_cast<std::size_t>(format.frames * channels));
    constexpr std::size_t kPiece = 4096;
    float piece[kPiece * 2];
    for (;;) {
        const std::size_t got = decoder.Read(piece, kPiece);
        if (got == 0)
            break;
        // Checked before the insert, so the samples never pass the limit: with 4 MiB and stereo,
        // 128 full pieces of 8192 floats fit and one more frame fails.
        if ((buffer.samples.size() + got * channels) * sizeof(float) > limitBytes)
            return false;
        buffer.samples.insert(buffer.samples.end(), piece, piece + got * channels);
    }
    buffer.samples.shrink_to_fit();
    return true;
}

} // namespace

const char* LoadErrorText(LoadError error)
{
    switch (error) {
    case LoadError::NotFound:
        return "not found";
    case LoadError::NotAFile:
        return "not a file";
    case LoadError::NotASound:
        return "not a sound";
    case LoadError::TooLong:
        return "too long";
    case LoadError::None:
        break;
    }
    return "";
}

LoadError LoadSoundBytes(std::shared_ptr<const ByteSource> bytes, std::uint64_t memoryLeft,
                         LoadedSound& sound, std::uint64_t streamAbove)
{
    unsigned char start[12] = {};
    // A source shorter than 12 bytes is read only as far as it goes; SniffSound gets the true size
    // and tests no further.
    const std::size_t startSize =
        bytes->Size() < sizeof start ? static_cast<std::size_t>(bytes->Size()) : sizeof start;
    if (!bytes->ReadAt(0, start, startSize))
        return LoadError::NotASound;
    const SoundKind kind = SniffSound(start, startSize);
    if (kind == SoundKind::None)
        return LoadError::NotASound;
    // An Ogg file is decoded from memory.
    if (kind == SoundKind::Vorbis && bytes->Data() == nullptr) {
        if (bytes->Size() > kMaxVorbisFileBytes)
            return LoadError::TooLong;
        std::vector<unsigned char> data(static_cast<std::size_t>(bytes->Size()));
        if (!bytes->ReadAt(0, data.data(), data.size()))
            return LoadError::NotFound;
        // The copy replaces the source from here on, because OpenVorbisDecoder refuses one without
        // Data(), and a stream must later find the same bytes.
        bytes = std::make_shared<MemoryBytes>(std::move(data));
    }
    // Passed as a copy of the pointer, not moved: the streamed branch below still needs it.
    std::unique_ptr<Decoder> decoder = OpenDecoder(kind, bytes);
    if (!decoder)
        return LoadError::NotASound;

    const SoundFormat format = decoder->Format();
    // For 44.1 kHz stereo, 12 s is 529200 frames or 4233600 bytes, above the default 4194304 and
    // so streamed; 11 s is 3880800 and decoded whole.
    const std::uint64_t decodedBytes =
        format.frames * static_cast<std::uint64_t>(format.channels) * sizeof(float);
    // A failure after this point leaves kind and format set but neither buffer nor bytes, so
    // Streamed() means something only after LoadError::None.
    sound = LoadedSound{};
    sound.kind = kind;
    sound.format = format;
    // An Ogg file that cannot tell its length is streamed: it may be long.
    const bool streamed = decodedBytes > streamAbove || (kind == SoundKind::Vorbis && format.frames == 0);
    if (streamed) {
        // A WAV can stream from memory too: a 16-bit file of 3 MB is read whole by LoadSoundFile,
        // decodes to about 6 MB, and its 3 MB count here.
        sound.memoryBytes = bytes->Data() != nullptr ? bytes->Size() : 0;
        if (sound.memoryBytes > memoryLeft)
            return LoadError::TooLong;
        sound.bytes = std::move(bytes);
        return LoadError::None;
    }
    auto buffer = std::make_unique<SampleBuffer>();
    // The announced size is refused before any decoding; DecodeWhole then holds the real size to
    // the same bound.
    if (decodedBytes > memoryLeft || !DecodeWhole(*decoder, memoryLeft, *buffer))
        return LoadError::TooLong;
    sound.memoryBytes = buffer->samples.size() * sizeof(float);
    sound.buffer = std::move(buffer);
    return LoadError::None;
}

LoadError LoadSoundFile(const std::filesystem::path& path, std::uint64_t memoryLeft, LoadedSound& sound,
                        std::uint64_t streamAbove)
{
    auto file = std::make_shared<FileBytes>();
    ReadOnlyFile::OpenError error = ReadOnlyFile::OpenError::None;
    if (!file->File().Open(path, error)) {
        switch (error) {
        case ReadOnlyFile::OpenError::NotAFile:
            return LoadError::NotAFile;
        // A file that exists but cannot be read is reported as not found as well.
        case ReadOnlyFile::OpenError::None:
        case ReadOnlyFile::OpenError::NotFound:
        case ReadOnlyFile::OpenError::CannotRead:
            break;
        }
        return LoadError::NotFound;
    }
    // A short WAV is read into memory at once (one read instead of many, and
    // the file is closed again); a long one stays open to stream from.
    if (file->Size() <= streamAbove + 4096) {
        // Decided by file size alone, before the kind is known, so a small Ogg file comes this way
        // too.
        std::vector<unsigned char> data(static_cast<std::size_t>(file->Size()));
        if (!file->ReadAt(0, data.data(), data.size()))
            return LoadError::NotFound;
        return LoadSoundBytes(std::make_shared<MemoryBytes>(std::move(data)), memoryLeft, sound, streamAbove);
    }
    return LoadSoundBytes(std::move(file), memoryLeft, sound, streamAbove);
}

std::unique_ptr<Decoder> OpenStreamDecoder(const LoadedSound& sound)
{
    // The decoder shares ownership of the bytes. For a sound decoded whole they are null, and the
    // result is nullptr.
    return OpenDecoder(sound.kind, sound.bytes);
}

} // namespace Vantorel
