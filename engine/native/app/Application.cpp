#include "app/Application.h"

#include "app/Log.h"
#include "project/FileUtils.h"
#include "project/ProjectConfig.h"
#include "project/ProjectFile.h"
#include "project/ScriptHostLocation.h"
#include "scripting/ScriptHostConfig.h"

#include <chrono>
#include <thread>

namespace Vantorel {
namespace {

constexpr Color kBackground{18, 20, 26};
constexpr std::chrono::milliseconds kFramePause{1};

} // namespace

int Application::Run(const std::filesystem::path& projectFolder)
{
    ProjectConfig config;
    if (!LoadProject(projectFolder, config))
        return 1;
    if (!window.Create(config.window.width, config.window.height, config.window.title))
        return 1;
    if (!renderer.Initialize(window))
        return 1;

    const ScriptHostConfig scriptConfig = MakeScriptHostConfig(config);

    if (!FileExists(scriptConfig.scriptHostPath)) {
        LogError("Script host was not found: " + PathToString(scriptConfig.scriptHostPath));
        return 1;
    }
    if (!FileExists(scriptConfig.assemblyPath)) {
        LogError("Game assembly was not found: " + PathToString(scriptConfig.assemblyPath));
        return 1;
    }
    if (!scriptHost.Start(scriptConfig))
        return 1;
    scriptHost.Begin();

    clock.Reset();
    LogInfo("Running project: " + config.name);

    while (window.PumpMessages()) {
        // A late frame keeps its FRAME's time: the next delta covers it all.
        const float delta = scriptHost.FrameDue() ? clock.Tick() : 0.0f;
        scriptHost.Update(delta);
        renderer.Clear(kBackground);
        renderer.DrawRects(scriptHost.DrawCommands());
        renderer.Present();
        // Game.Quit: this frame is on screen; the rest is as for a close.
        if (scriptHost.QuitRequested())
            break;
        std::this_thread::sleep_for(kFramePause);
    }

    scriptHost.Shutdown();
    return 0;
}

} // namespace Vantorel
