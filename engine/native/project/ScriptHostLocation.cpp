#include "project/ScriptHostLocation.h"

#include "project/FileUtils.h"

namespace Vantorel {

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

} // namespace Vantorel
