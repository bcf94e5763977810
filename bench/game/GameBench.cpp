// A real game's frame loop, measured: the run sequence's frame loop (pump,
// tick, script host exchange, clear, fills, present, 1 ms sleep) over the
// engine's own Window, Renderer and ScriptHost, with the real dotnet and
// script host running the project. Prints one line:
//   fps <frames per second> roundtrip_median_us <FRAME to END_FRAME>
//   roundtrip_p99_us <value> rects_per_frame <mean> late_frames <count>
// and, for a run of a given number of frames (the soak), a second line:
//   frame_p50_ms <v> frame_p99_ms <v> frame_max_ms <v> rss_start_kib <v> rss_end_kib <v>
//
//   vantorel_game_bench <project folder> <seconds>
//   vantorel_game_bench <project folder> --frames <count>
#include "app/FrameClock.h"
#include "app/Log.h"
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
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

using namespace Vantorel;
using Clock = std::chrono::steady_clock;

namespace {

// Resident set size of this process, from /proc/self/statm.
long ResidentKib()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(static_cast<double>(values.size()) * fraction))];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || (std::strcmp(argv[2], "--frames") == 0 && argc < 4)) {
        std::fprintf(stderr, "usage: %s <project folder> <seconds> | --frames <count>\n", argv[0]);
        return 2;
    }
    const bool soak = std::strcmp(argv[2], "--frames") == 0;
    const double seconds = soak ? 1e12 : std::atof(argv[2]);
    const long frameLimit = soak ? std::atol(argv[3]) : -1;
    ProjectConfig config;
    if (!LoadProject(argv[1], config))
        return 1;
    Window window;
    Renderer renderer;
    std::string windowError;
    if (!window.Create(config.window.width, config.window.height, config.window.title, windowError)) {
        LogError(windowError);
        return 1;
    }
    renderer.Initialize(window);
    const ScriptHostConfig scriptConfig = MakeScriptHostConfig(config);
    ScriptHost scriptHost;
    if (!scriptHost.Start(scriptConfig))
        return 1;
    scriptHost.Begin(renderer.Font());

    FrameClock clock;
    clock.Reset();
    // The samples' storage is made (and its pages touched) before the first
    // memory reading, so the soak's growth figure is the engine's own.
    std::vector<double> roundTrips;
    std::vector<double> frameTimes;
    if (soak) {
        roundTrips.assign(static_cast<std::size_t>(frameLimit), 0.0);
        frameTimes.assign(static_cast<std::size_t>(frameLimit), 0.0);
        roundTrips.clear();
        frameTimes.clear();
    }
    long residentStart = 0;
    long frames = 0;
    long rects = 0;
    long late = 0;
    Clock::time_point measuredFrom{};
    // The first frames map the window and warm the script host up.
    constexpr long kWarmUp = 30;
    while (window.PumpMessages()) {
        if (frames == kWarmUp) {
            measuredFrom = Clock::now();
            residentStart = ResidentKib();
        }
        if (frames >= kWarmUp && std::chrono::duration<double>(Clock::now() - measuredFrom).count() >= seconds)
            break;
        if (soak && frames >= kWarmUp + frameLimit)
            break;
        const auto frameStart = Clock::now();
        // As the engine's loop: a new delta only when a new FRAME goes out.
        const float delta = scriptHost.FrameDue() ? clock.Tick() : 0.0f;
        const auto before = Clock::now();
        scriptHost.Update(delta);
        const double micros = std::chrono::duration<double, std::micro>(Clock::now() - before).count();
        renderer.Clear(Color{18, 20, 26});
        renderer.Draw(scriptHost.DrawCommands());
        renderer.Present();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (frames >= kWarmUp) {
            frameTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count());
            roundTrips.push_back(micros);
            rects += static_cast<long>(scriptHost.DrawCommands().rects.size());
            if (micros >= 200000.0)
                ++late;
        }
        ++frames;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - measuredFrom).count();
    const long residentEnd = ResidentKib();
    scriptHost.Shutdown();
    if (roundTrips.empty())
        return 1;
    std::sort(roundTrips.begin(), roundTrips.end());
    const auto measured = static_cast<double>(roundTrips.size());
    std::printf("fps %.1f roundtrip_median_us %.1f roundtrip_p99_us %.1f rects_per_frame %.1f late_frames %ld\n",
                measured / elapsed, roundTrips[roundTrips.size() / 2],
                roundTrips[static_cast<std::size_t>(measured * 0.99)], static_cast<double>(rects) / measured, late);
    if (soak)
        std::printf("frame_p50_ms %.3f frame_p99_ms %.3f frame_max_ms %.3f rss_start_kib %ld rss_end_kib %ld\n",
                    Percentile(frameTimes, 0.5), Percentile(frameTimes, 0.99), Percentile(frameTimes, 1.0),
                    residentStart, residentEnd);
    return 0;
}
