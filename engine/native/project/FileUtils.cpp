#include "project/FileUtils.h"

#include "platform/ExecutablePath.h"

#include <fstream>
#include <stdexcept>

namespace Vantorel {

bool FileExists(const std::filesystem::path& path)
{
    return std::filesystem::exists(path);
}

std::string ReadTextFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file)
        throw std::runtime_error("Could not open file: " + PathToString(path));

    std::string text;
    char chunk[1 << 16];
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0)
        text.append(chunk, static_cast<std::size_t>(file.gcount()));
    // A folder opens on Linux but cannot be read: report it like a file that
    // cannot be opened rather than handing back an empty text.
    if (file.bad())
        throw std::runtime_error("Could not open file: " + PathToString(path));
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
