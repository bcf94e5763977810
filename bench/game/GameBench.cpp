// A real game's frame loop, measured: the run sequence's frame loop (pump,
// tick, script host exchange, clear, fills, present, 1 ms sleep) over the
// engine's own Window, Renderer and ScriptHost, with the real dotnet and
// script host running the project. Prints one line:
//   fps <frames per second> roundtrip_median_us <FRAME to END_FRAME>
//   roundtrip_p99_us <value> rects_per_frame <mean> late_frames <count>
//
//   vantorel_game_bench <project folder> <seconds>
#include "app/FrameClock.h"
#include "platform/Renderer.h"
#include "platform/Window.h"
#include "project/ProjectFile.h"
#include "project/ScriptHostLocation.h"
#include "scripting/ScriptHost.h"
#include "scripting/ScriptHostConfig.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace Vantorel;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <project folder> <seconds>\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[2]);
    ProjectConfig config;
    if (!LoadProject(argv[1], config))
        return 1;
    Window window;
    Renderer renderer;
    if (!window.Create(config.window.width, config.window.height, config.window.title) ||
        !renderer.Initialize(window))
        return 1;
    ScriptHostConfig scriptConfig;
    scriptConfig.projectRoot = config.projectRoot;
    scriptConfig.assemblyPath = config.assemblyPath;
    scriptConfig.scriptHostPath = ResolveScriptHostPath(config.projectRoot);
    scriptConfig.mainClass = config.mainClass;
    ScriptHost scriptHost;
    if (!scriptHost.Start(scriptConfig))
        return 1;
    scriptHost.Begin();

    FrameClock clock;
    clock.Reset();
    std::vector<double> roundTrips;
    long frames = 0;
    long rects = 0;
    long late = 0;
    Clock::time_point measuredFrom{};
    // The first frames map the window and warm the script host up.
    constexpr long kWarmUp = 30;
    while (window.PumpMessages()) {
        if (frames == kWarmUp)
            measuredFrom = Clock::now();
        if (frames >= kWarmUp && std::chrono::duration<double>(Clock::now() - measuredFrom).count() >= seconds)
            break;
        const float delta = clock.Tick();
        const auto before = Clock::now();
        scriptHost.Update(delta);
        const double micros = std::chrono::duration<double, std::micro>(Clock::now() - before).count();
        renderer.Clear(Color{18, 20, 26});
        renderer.DrawRects(scriptHost.DrawCommands());
        renderer.Present();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (frames >= kWarmUp) {
            roundTrips.push_back(micros);
            rects += static_cast<long>(scriptHost.DrawCommands().size());
            if (micros >= 200000.0)
                ++late;
        }
        ++frames;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - measuredFrom).count();
    scriptHost.Shutdown();
    if (roundTrips.empty())
        return 1;
    std::sort(roundTrips.begin(), roundTrips.end());
    const auto measured = static_cast<double>(roundTrips.size());
    std::printf("fps %.1f roundtrip_median_us %.1f roundtrip_p99_us %.1f rects_per_frame %.1f late_frames %ld\n",
                measured / elapsed, roundTrips[roundTrips.size() / 2],
                roundTrips[static_cast<std::size_t>(measured * 0.99)], static_cast<double>(rects) / measured, late);
    return 0;
}
