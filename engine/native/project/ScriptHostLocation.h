#pragma once

#include <filesystem>
#include <optional>

namespace Vantorel {

// The script host assembly, Vantorel.ScriptHost.dll: the first that exists of
// <executable folder>/ScriptHost/, <working folder>/<build output>/ and
// <project root>/../../<build output>/ (build output being
// engine/csharp/ScriptHost/bin/Debug/net8.0), made weakly canonical. When none
// exists, the working-folder candidate as composed. Logs nothing; throws the
// file-system errors of the calls it makes.
std::filesystem::path ResolveScriptHostPath(const std::filesystem::path& projectRoot);

// The script host's own program beside scriptHostPath when that folder holds a
// self-contained build (an exported game): Vantorel.ScriptHost (.exe on
// Windows) with the .NET host resolver (libhostfxr.so, hostfxr.dll) next to
// it, both regular files. Such a program runs without dotnet. Nothing for any
// other folder, also when it cannot be read. Never throws; logs nothing.
std::optional<std::filesystem::path> FindSelfContainedScriptHost(const std::filesystem::path& scriptHostPath);

} // namespace Vantorel
