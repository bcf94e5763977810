#include "project/FileUtils.h"

#include "platform/ExecutablePath.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace Vantorel {
namespace {

bool IsSpecialFile(std::filesystem::file_type type)
{
    using std::filesystem::file_type;
    return type == file_type::fifo || type == file_type::character || type == file_type::block ||
           type == file_type::socket;
}

} // namespace

bool FileExists(const std::filesystem::path& path)
{
    return std::filesystem::exists(path);
}

std::string ReadTextFile(const std::filesystem::path& path)
{
    const std::string cannotOpen = "Could not open file: " + PathToString(path);
    // Asked before opening, since opening a FIFO waits for a writer and a
    // device may never end. Links are followed. A folder, a missing file and
    // one whose type cannot be told go on to the open, which fails for them
    // with the plain line.
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::status(path, error).type();
    if (IsSpecialFile(type))
        throw std::runtime_error(cannotOpen + " (not a regular file)");
    const std::string tooLarge = cannotOpen + " (larger than 64 MiB)";
    std::uintmax_t size = 0;
    if (type == std::filesystem::file_type::regular) {
        size = std::filesystem::file_size(path, error);
        if (error)
            size = 0;
        else if (size > kMaxTextFileBytes)
            throw std::runtime_error(tooLarge);
    }

    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file)
        throw std::runtime_error(cannotOpen);

    std::string text;
    text.reserve(static_cast<std::size_t>(size));
    char chunk[1 << 16];
    // One byte past the limit is enough to know a file that grew while read is too large.
    while (text.size() <= kMaxTextFileBytes) {
        const std::size_t wanted = std::min(sizeof chunk, kMaxTextFileBytes + 1 - text.size());
        file.read(chunk, static_cast<std::streamsize>(wanted));
        text.append(chunk, static_cast<std::size_t>(file.gcount()));
        if (!file)
            break;
    }
    if (text.size() > kMaxTextFileBytes)
        throw std::runtime_error(tooLarge);
    // A folder opens on Linux but cannot be read: report it like a file that
    // cannot be opened rather than handing back an empty text.
    if (file.bad())
        throw std::runtime_error(cannotOpen);
    return text;
}

std::filesystem::path ResolveProjectPath(const std::filesystem::path& root,
                                         const std::filesystem::path& relative)
{
    if (relative.is_absolute())
        return std::filesystem::weakly_canonical(relative);
    return std::filesystem::weakly_canonical(root / relative);
}

std::string PathToString(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path GetExecutableDirectory()
{
    const std::filesystem::path executable = GetExecutablePath();
    if (executable.empty())
        return std::filesystem::current_path();
    return executable.parent_path();
}

} // namespace Vantorel
