#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace Vantorel {

struct WindowSettings {
    std::int32_t width = 1280; // wanted client-area size in pixels
    std::int32_t height = 720;
    std::string title = "Vantorel";
};

struct ProjectConfig {
    std::string name;
    std::filesystem::path projectRoot;  // weakly canonical project folder
    std::filesystem::path assemblyPath; // game assembly, weakly canonical
    // assemblyPath was given to the engine (--assembly), not taken from project.json.
    bool assemblyFromCommandLine = false;
    std::string mainClass;
    WindowSettings window;
    std::int32_t targetFps = 0; // frames a second to pace to; 0: a 1 ms pause per frame
    bool vsync = false;         // Present waits for the display, where the backend can
};

} // namespace Vantorel
