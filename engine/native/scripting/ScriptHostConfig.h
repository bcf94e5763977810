#pragma once

#include <filesystem>
#include <string>

namespace Vantorel {

// What the script host is started with.
struct ScriptHostConfig {
    std::filesystem::path projectRoot;    // the script host's working folder
    std::filesystem::path assemblyPath;   // the game assembly it loads
    std::filesystem::path scriptHostPath; // Vantorel.ScriptHost.dll
    std::string mainClass;                // the game's main class
};

} // namespace Vantorel
