#pragma once

#include <filesystem>

namespace Vantorel {

// The dotnet host program to start the script host with: DOTNET_ROOT/dotnet,
// else USERPROFILE/.dotnet/dotnet, the first that exists (returned as found,
// not made absolute), else the bare name "dotnet", which is looked up on PATH
// when the process starts. Never fails and logs nothing.
std::filesystem::path FindDotnetHost();

// The host program's file name on this platform ("dotnet" or "dotnet.exe").
const char* DotnetHostFileName();

} // namespace Vantorel
