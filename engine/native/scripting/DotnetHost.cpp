#include "scripting/DotnetHost.h"

#include "platform/ProcessEnvironment.h"
#include "project/FileUtils.h"

#include <optional>

namespace Vantorel {

const char* DotnetHostFileName()
{
#ifdef _WIN32
    return "dotnet.exe";
#else
    return "dotnet";
#endif
}

std::filesystem::path FindDotnetHost()
{
    // Read as paths, not narrow text: on Windows narrow text is the ANSI code
    // page, which cannot hold every folder name.
    if (const std::optional<std::filesystem::path> dotnetRoot = EnvironmentPath("DOTNET_ROOT")) {
        std::filesystem::path candidate = *dotnetRoot / DotnetHostFileName();
        if (FileExists(candidate))
            return candidate;
    }
    if (const std::optional<std::filesystem::path> userProfile = EnvironmentPath("USERPROFILE")) {
        std::filesystem::path candidate = *userProfile / ".dotnet" / DotnetHostFileName();
        if (FileExists(candidate))
            return candidate;
    }
    return std::filesystem::path("dotnet");
}

} // namespace Vantorel
