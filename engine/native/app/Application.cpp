#include "app/Application.h"

#include "app/Log.h"
#include "project/FileUtils.h"
#include "project/ProjectConfig.h"
#include "project/ProjectFile.h"
#include "project/ScriptHostLocation.h"
#include "scripting/ScriptHostConfig.h"

#include <chrono>
#include <optional>
#include <string>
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

    // Paced frames keep to a grid of deadlines, so the rate does not drift;
    // a frame that overran starts a new grid rather than rushing to catch up.
    using Clock = std::chrono::steady_clock;
    const Clock::duration period =
        config.targetFps > 0
            ? std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / config.targetFps
            : Clock::duration::zero();
    Clock::time_point deadline = Clock::now();

    while (window.PumpMessages()) {
        // A late frame keeps its FRAME's time: the next delta covers it all.
        const float delta = scriptHost.FrameDue() ? clock.Tick() : 0.0f;
        scriptHost.SetClientSize(window.ClientWidth(), window.ClientHeight());
        scriptHost.Update(delta);
        renderer.Clear(kBackground);
        renderer.DrawRects(scriptHost.DrawCommands());
        renderer.Present();
        if (std::optional<std::string> title = scriptHost.TakeTitle())
            window.SetTitle(*title);
        // Game.Quit: this frame is on screen; the rest is as for a close.
        if (scriptHost.QuitRequested())
            break;
        if (period == Clock::duration::zero()) {
            std::this_thread::sleep_for(kFramePause);
            continue;
        }
        deadline += period;
        const Clock::time_point now = Clock::now();
        if (deadline < now)
            deadline = now;
        std::this_thread::sleep_until(deadline);
    }

    scriptHost.Shutdown();
    return 0;
}

} // namespace Vantorel
