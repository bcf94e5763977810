#include "scripting/DotnetHost.h"

#include "project/FileUtils.h"

#include <cstdlib>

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
    if (const char* dotnetRoot = std::getenv("DOTNET_ROOT")) {
        std::filesystem::path candidate = std::filesystem::path(dotnetRoot) / DotnetHostFileName();
        if (FileExists(candidate))
            return candidate;
    }
    if (const char* userProfile = std::getenv("USERPROFILE")) {
        std::filesystem::path candidate =
            std::filesystem::path(userProfile) / ".dotnet" / DotnetHostFileName();
        if (FileExists(candidate))
            return candidate;
    }
    return std::filesystem::path("dotnet");
}

} // namespace Vantorel
