#include "project/ScriptHostLocation.h"

#include "project/FileUtils.h"

#include <system_error>

namespace Vantorel {
namespace {

#ifdef _WIN32
constexpr const char* kSelfContainedProgram = "Vantorel.ScriptHost.exe";
constexpr const char* kHostResolver = "hostfxr.dll";
#else
constexpr const char* kSelfContainedProgram = "Vantorel.ScriptHost";
constexpr const char* kHostResolver = "libhostfxr.so";
#endif

bool IsRegularFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

std::filesystem::path ResolveScriptHostPath(const std::filesystem::path& projectRoot)
{
    // Taken first: the later candidates must not depend on anything tested before.
    const std::filesystem::path current = std::filesystem::current_path();
    const std::filesystem::path scriptHostFile("Vantorel.ScriptHost.dll");

    const std::filesystem::path candidateFromRuntime =
        GetExecutableDirectory() / "ScriptHost" / scriptHostFile;
    if (FileExists(candidateFromRuntime))
        return std::filesystem::weakly_canonical(candidateFromRuntime);

    const std::filesystem::path file =
        std::filesystem::path("engine/csharp/ScriptHost/bin/Debug/net8.0") / scriptHostFile;
    std::filesystem::path candidateFromCurrent = current / file;
    if (FileExists(candidateFromCurrent))
        return std::filesystem::weakly_canonical(candidateFromCurrent);

    const std::filesystem::path candidateFromSample = projectRoot.parent_path().parent_path() / file;
    if (FileExists(candidateFromSample))
        return std::filesystem::weakly_canonical(candidateFromSample);

    return candidateFromCurrent;
}

std::optional<std::filesystem::path> FindSelfContainedScriptHost(const std::filesystem::path& scriptHostPath)
{
    // A framework-dependent build may carry an apphost too, which would look
    // for an installed runtime on its own terms: only the resolver beside it
    // says the runtime came along.
    const std::filesystem::path folder = scriptHostPath.parent_path();
    std::filesystem::path program = folder / kSelfContainedProgram;
    if (IsRegularFile(program) && IsRegularFile(folder / kHostResolver))
        return program;
    return std::nullopt;
}

} // namespace Vantorel
