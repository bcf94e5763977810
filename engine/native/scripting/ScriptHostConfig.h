#pragma once

#include <filesystem>
#include <string>

namespace Vantorel {

struct ProjectConfig;

// What the script host is started with.
struct ScriptHostConfig {
    std::filesystem::path projectRoot;    // the script host's working folder
    std::filesystem::path assemblyPath;   // the game assembly it loads
    std::filesystem::path scriptHostPath; // Vantorel.ScriptHost.dll
    std::string mainClass;                // the game's main class
};

// What a loaded project starts its script host with: its root, assembly and
// main class, and the script host that ResolveScriptHostPath chooses for it.
// Logs nothing; throws the file-system errors of that search.
ScriptHostConfig MakeScriptHostConfig(const ProjectConfig& config);

} // namespace Vantorel
