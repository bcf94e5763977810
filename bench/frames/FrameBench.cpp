// Measurements behind bench/frames/run.py; each prints one result line.
//
//   vantorel_frame_bench inprocess N SECONDS
//       The reference scene drawn in this process through the engine's own
//       Window and Renderer, with the frame loop's clear, fills, present and
//       1 ms sleep: "fps <frames per second>".
//   vantorel_frame_bench fill-alpha N SECONDS
//       The in-process frame loop with the scene's colours half transparent
//       (a = 128), each fill blended over what is under it: "fps <value>".
//   vantorel_frame_bench inprocess-lines N SECONDS
//       The same, with each frame's rectangles made from its RECT lines by the
//       engine's line framing and HandleLine, as received from a script host.
//   vantorel_frame_bench limit N SECONDS
//       The machine's drawing limit for the same frames: the same window, the
//       clear as one memset of the window surface (to black) and the scene's
//       rows as wide stores (WideFill::FillRows) straight into it, with no
//       command list, clipping or pixel mapping per rectangle, then the same
//       present and 1 ms sleep: "fps <value>".
//   vantorel_frame_bench text N SECONDS
//       The in-process frame loop drawing N lines of the text scene (20
//       characters each) with the Renderer's DrawText: "fps <value>".
//   vantorel_frame_bench present on|off SECONDS
//       Empty frames (clear and present) with SDL's framebuffer acceleration
//       forced on or off: "ms_per_frame <value>".
//   vantorel_frame_bench fill N ROUNDS
//       The scene's fills into an 800x600 32-bit surface: the scalar row loop
//       the renderer had, its wide stores, SDL_FillRect and (when built with it) pixman, and the
//       renderer's blend of a half-transparent colour (BlendRow):
//       "<method> us_per_rect <value>".
//   vantorel_frame_bench sprites N SECONDS FOLDER
//       The in-process frame loop drawing the sprite scene of Scene.h with the
//       Renderer's DrawSprite: FOLDER/background.png whole, then N 32x32 cells
//       of FOLDER/sheet.png, loaded by the engine's ImageStore: "fps <value>".
//   vantorel_frame_bench shapes KIND N SECONDS WIDTH HEIGHT [FOLDER]
//       The in-process frame loop in a WIDTH x HEIGHT window drawing N draw
//       lines a frame, read by HandleLine from the lines a host sends (with
//       draw agreed) and drawn by the Renderer's Draw: KIND turned (32x32
//       cells of FOLDER/sheet.png, its alpha, untinted, each turned by its own angle
//       about its middle: SPRITE_EX), lines (width 2, 8 to 64 pixels long:
//       LINE) or circles (filled, radius 16: CIRCLE): "fps <value>".
//   vantorel_frame_bench decode FILE
//       Loads the image file once through the ImageStore (read, header,
//       decode, premultiply): "decode_ms <value> peak_growth_kib <value>", the
//       peak resident size during the load over the resident size before it.
//   vantorel_frame_bench roundtrip COUNT
//       FRAME -> END_FRAME through the engine's ScriptHostProcess against the
//       peer found through DOTNET_ROOT (main class Bench, no rectangles), and
//       a blocking pipe ping-pong between two processes: "engine_median_us
//       <value> pipe_median_us <value>".
#include "bench/frames/BenchScene.h"
#include "image/ImageStore.h"
#include "platform/Renderer.h"
#include "platform/Window.h"
#include "render/raster/RowBlend.h"
#include "render/raster/WideFill.h"
#include "scripting/LineFramer.h"
#include "scripting/Protocol.h"
#include "scripting/ScriptHostProcess.h"

#include <SDL.h>
#ifdef VANTOREL_BENCH_PIXMAN
#include <pixman.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A window (800 x 600 unless told), and the renderer bound to it when one is
// given; false after the reason went to standard error.
bool OpenWindow(Vantorel::Window& window, Vantorel::Renderer* renderer, const char* title, int width = 800,
                int height = 600)
{
    std::string error;
    if (!window.Create(width, height, title, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    if (renderer != nullptr)
        renderer->Initialize(window);
    return true;
}

int InProcess(int count, double seconds, bool throughLines, std::uint8_t alpha = 255)
{
    Vantorel::Window window;
    Vantorel::Renderer renderer;
    if (!OpenWindow(window, &renderer, "vantorel-frame-bench"))
        return 1;
    const auto scene = VantorelBench::MakeScene(count);
    long frames = 0;
    // The first frames map the window; the count starts after them.
    for (int i = 0; i < 10 && window.PumpMessages(); ++i) {
        renderer.Clear(Vantorel::Color{18, 20, 26});
        renderer.Present();
    }
    // The same list and the same DrawRects call the engine's frame loop makes.
    std::vector<Vantorel::RectCommand> commands;
    std::vector<std::string> lines(40);
    for (int shift = 0; shift < 40; ++shift)
        VantorelBench::AppendSceneLines(scene, shift, lines[static_cast<std::size_t>(shift)]);
    Vantorel::ProtocolState protocol;
    Vantorel::LineFramer framer;
    const Clock::time_point start = Clock::now();
    while (window.PumpMessages() && SecondsSince(start) < seconds) {
        const int shift = VantorelBench::SceneShift(frames);
        commands.clear();
        if (throughLines) {
            // The engine's receiving side without the process: the frame's
            // RECT lines split and handled as the read step does.
            protocol.drawList.rects.clear();
            framer.Append(lines[static_cast<std::size_t>(shift)]);
            std::string_view line;
            while (framer.NextLine(line))
                Vantorel::HandleLine(protocol, line);
            commands.swap(protocol.drawList.rects);
        }
        for (const auto& rect : throughLines ? std::vector<VantorelBench::SceneRect>{} : scene) {
            commands.push_back(
                Vantorel::RectCommand{static_cast<float>(rect.x + shift), static_cast<float>(rect.y + shift),
                                      static_cast<float>(rect.width), static_cast<float>(rect.height),
                                      Vantorel::Color{rect.r, rect.g, rect.b, alpha}});
        }
        renderer.Clear(Vantorel::Color{18, 20, 26});
        renderer.DrawRects(commands);
        renderer.Present();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++frames;
    }
    std::printf("fps %.1f\n", static_cast<double>(frames) / SecondsSince(start));
    return 0;
}

int Limit(int count, double seconds)
{
    Vantorel::Window window;
    if (!OpenWindow(window, nullptr, "vantorel-limit-bench"))
        return 1;
    auto* const sdlWindow = static_cast<SDL_Window*>(window.Handle());
    const auto scene = VantorelBench::MakeScene(count);
    for (int i = 0; i < 10 && window.PumpMessages(); ++i)
        SDL_UpdateWindowSurface(sdlWindow);
    long frames = 0;
    const Clock::time_point start = Clock::now();
    while (window.PumpMessages() && SecondsSince(start) < seconds) {
        SDL_Surface* surface = SDL_GetWindowSurface(sdlWindow);
        if (surface == nullptr || surface->format->BytesPerPixel != 4)
            return 1;
        const int shift = VantorelBench::SceneShift(frames);
        auto* const pixels = static_cast<std::uint8_t*>(surface->pixels);
        std::memset(pixels, 0,
                    static_cast<std::size_t>(surface->pitch) * static_cast<std::size_t>(surface->h));
        for (const auto& rect : scene) {
            const int left = rect.x + shift;
            const int top = rect.y + shift;
            const int right = std::min(left + rect.width, surface->w);
            const int bottom = std::min(top + rect.height, surface->h);
            if (left >= right || top >= bottom)
                continue;
            const std::uint32_t pixel = std::uint32_t{rect.r} << 16 | std::uint32_t{rect.g} << 8 | rect.b;
            Vantorel::WideFill::FillRows(
                pixels + std::ptrdiff_t{top} * surface->pitch + std::ptrdiff_t{left} * 4, surface->pitch,
                static_cast<std::size_t>(bottom - top), static_cast<std::size_t>(right - left), pixel);
        }
        SDL_UpdateWindowSurface(sdlWindow);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++frames;
    }
    std::printf("fps %.1f\n", static_cast<double>(frames) / SecondsSince(start));
    return 0;
}

int Text(int count, double seconds)
{
    Vantorel::Window window;
    Vantorel::Renderer renderer;
    if (!OpenWindow(window, &renderer, "vantorel-text-bench"))
        return 1;
    const auto scene = VantorelBench::MakeTextScene(count);
    for (int i = 0; i < 10 && window.PumpMessages(); ++i) {
        renderer.Clear(Vantorel::Color{18, 20, 26});
        renderer.Present();
    }
    long frames = 0;
    const Clock::time_point start = Clock::now();
    while (window.PumpMessages() && SecondsSince(start) < seconds) {
        const int shift = VantorelBench::SceneShift(frames);
        renderer.Clear(Vantorel::Color{18, 20, 26});
        for (const auto& line : scene) {
            renderer.DrawText(static_cast<float>(line.x + shift), static_cast<float>(line.y + shift),
                              static_cast<float>(line.size), Vantorel::Color{line.r, line.g, line.b, 255},
                              line.text);
        }
        renderer.Present();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++frames;
    }
    std::printf("fps %.1f\n", static_cast<double>(frames) / SecondsSince(start));
    return 0;
}

int Present(bool accelerated, double seconds)
{
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, accelerated ? "1" : "0", SDL_HINT_OVERRIDE);
    Vantorel::Window window;
    Vantorel::Renderer renderer;
    if (!OpenWindow(window, &renderer, "vantorel-present-bench"))
        return 1;
    for (int i = 0; i < 10 && window.PumpMessages(); ++i) {
        renderer.Clear(Vantorel::Color{18, 20, 26});
        renderer.Present();
    }
    long frames = 0;
    const Clock::time_point start = Clock::now();
    while (window.PumpMessages() && SecondsSince(start) < seconds) {
        renderer.Clear(Vantorel::Color{18, 20, 26});
        renderer.Present();
        ++frames;
    }
    std::printf("ms_per_frame %.3f\n", 1000.0 * SecondsSince(start) / static_cast<double>(frames));
    return 0;
}

// The row loop platform/sdl/Renderer.cpp had before its wide stores, kept here
// as the reference they are timed against.
void LoopFill(SDL_Surface* surface, const SDL_Rect& rect, Uint32 pixel)
{
    auto* row = static_cast<std::uint8_t*>(surface->pixels) + rect.y * surface->pitch;
    for (int y = 0; y < rect.h; ++y, row += surface->pitch)
        std::fill_n(reinterpret_cast<std::uint32_t*>(row) + rect.x, static_cast<std::size_t>(rect.w), pixel);
}

int Fill(int count, int rounds)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 800, 600, 32, SDL_PIXELFORMAT_RGB888);
    if (surface == nullptr)
        return 1;
    const auto scene = VantorelBench::MakeScene(count);
    std::vector<SDL_Rect> rects;
    std::vector<Uint32> pixels;
    for (const auto& rect : scene) {
        SDL_Rect clipped{rect.x, rect.y, std::min(rect.width, 800 - rect.x),
                         std::min(rect.height, 600 - rect.y)};
        rects.push_back(clipped);
        pixels.push_back(SDL_MapRGB(surface->format, rect.r, rect.g, rect.b));
    }
    auto time = [&](const char* name, auto&& fillOne) {
        const Clock::time_point start = Clock::now();
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t i = 0; i < rects.size(); ++i)
                fillOne(rects[i], pixels[i]);
        }
        const double perRect =
            1e6 * SecondsSince(start) / (static_cast<double>(rounds) * static_cast<double>(count));
        std::printf("%s us_per_rect %.3f\n", name, perRect);
    };
    time("loop", [&](const SDL_Rect& rect, Uint32 pixel) { LoopFill(surface, rect, pixel); });
    time("wide", [&](const SDL_Rect& rect, Uint32 pixel) {
        Vantorel::WideFill::FillRows(
            static_cast<std::uint8_t*>(surface->pixels) + rect.y * surface->pitch + rect.x * 4,
            surface->pitch, static_cast<std::size_t>(rect.h), static_cast<std::size_t>(rect.w), pixel);
    });
    time("blend", [&](const SDL_Rect& rect, Uint32 pixel) {
        const auto source = Vantorel::Raster::MakeBlendSource(pixel, 128);
        auto* row = static_cast<std::uint8_t*>(surface->pixels) + rect.y * surface->pitch;
        for (int y = 0; y < rect.h; ++y, row += surface->pitch)
            Vantorel::Raster::BlendRow(reinterpret_cast<std::uint32_t*>(row) + rect.x,
                                       static_cast<std::size_t>(rect.w), source);
    });
    time("sdl_fillrect", [&](const SDL_Rect& rect, Uint32 pixel) { SDL_FillRect(surface, &rect, pixel); });
#ifdef VANTOREL_BENCH_PIXMAN
    time("pixman_fill", [&](const SDL_Rect& rect, Uint32 pixel) {
        pixman_fill(static_cast<uint32_t*>(surface->pixels), surface->pitch / 4, 32, rect.x, rect.y, rect.w,
                    rect.h, pixel);
    });
#endif
    SDL_FreeSurface(surface);
    return 0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double PipeMedian(int count)
{
    int toChild[2];
    int toParent[2];
    if (pipe(toChild) != 0 || pipe(toParent) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(toChild[1]);
        close(toParent[0]);
        char buffer[256];
        while (read(toChild[0], buffer, sizeof buffer) > 0) {
            if (write(toParent[1], "END_FRAME\n", 10) != 10)
                break;
        }
        _exit(0);
    }
    close(toChild[0]);
    close(toParent[1]);
    std::vector<double> samples;
    const char frame[] = "FRAME|0.0166667|\n";
    char buffer[256];
    for (int i = 0; i < count; ++i) {
        const Clock::time_point start = Clock::now();
        if (write(toChild[1], frame, sizeof frame - 1) < 0 || read(toParent[0], buffer, sizeof buffer) <= 0)
            break;
        samples.push_back(1e6 * SecondsSince(start));
    }
    close(toChild[1]);
    close(toParent[0]);
    waitpid(pid, nullptr, 0);
    return samples.empty() ? -1 : Median(samples);
}

int RoundTrip(int count)
{
    Vantorel::ScriptHostConfig config;
    config.projectRoot = std::filesystem::current_path();
    config.assemblyPath = "Game.dll";
    config.scriptHostPath = "Vantorel.ScriptHost.dll";
    config.mainClass = "Bench";
    Vantorel::ScriptHostProcess process;
    if (!process.Start(config))
        return 1;
    process.Begin();
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) {
        const Clock::time_point start = Clock::now();
        process.Update(0.0166667f);
        samples.push_back(1e6 * SecondsSince(start));
        if (!process.State().frameEnded)
            return 1;
    }
    process.Shutdown();
    std::printf("engine_median_us %.2f pipe_median_us %.2f\n", Median(samples), PipeMedian(count));
    return 0;
}

} // namespace

int Sprites(int count, double seconds, const char* folder)
{
    Vantorel::ImageStore store;
    for (const auto& [id, name] : {std::pair{1u, "sheet.png"}, std::pair{2u, "background.png"}}) {
        if (const auto error = store.Load(id, name, folder)) {
            std::fprintf(stderr, "%s\n", error->c_str());
            return 1;
        }
    }
    const Vantorel::Image& sheet = *store.Find(1);
    const Vantorel::Image& background = *store.Find(2);
    Vantorel::Window window;
    Vantorel::Renderer renderer;
    if (!OpenWindow(window, &renderer, "vantorel-sprite-bench"))
        return 1;
    const auto scene = VantorelBench::MakeSpriteScene(count);
    for (int i = 0; i < 10 && window.PumpMessages(); ++i) {
        renderer.Clear(Vantorel::Color{18, 20, 26});
        renderer.Present();
    }
    const Vantorel::Color white{255, 255, 255, 255};
    long frames = 0;
    const Clock::time_point start = Clock::now();
    while (window.PumpMessages() && SecondsSince(start) < seconds) {
        const auto shift = static_cast<float>(VantorelBench::SceneShift(frames));
        renderer.Clear(Vantorel::Color{18, 20, 26});
        renderer.DrawSprite(background, {0, 0, 800, 600, 0, 0, 800, 600, white});
        for (const auto& sprite : scene)
            renderer.DrawSprite(sheet, {static_cast<float>(sprite.cell % 8 * 32),
                                        static_cast<float>(sprite.cell / 8 * 32), 32, 32,
                                        static_cast<float>(sprite.x) + shift,
                                        static_cast<float>(sprite.y) + shift, 32, 32, white});
        renderer.Present();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++frames;
    }
    std::printf("fps %.1f\n", static_cast<double>(frames) / SecondsSince(start));
    return 0;
}

int Shapes(const std::string& kind, int count, double seconds, int width, int height, const char* folder)
{
    Vantorel::ProtocolState state;
    state.agreed = Vantorel::kEngineFeatures;
    if (kind == "turned") {
        if (const auto error = state.images.Load(1, "sheet.png", folder)) {
            std::fprintf(stderr, "%s\n", error->c_str());
            return 1;
        }
    }
    Vantorel::Window window;
    Vantorel::Renderer renderer;
    if (!OpenWindow(window, &renderer, "vantorel-shape-bench", width, height))
        return 1;
    // The frame's lines, made once: the places move with the frame through a
    // TRANSFORM of whole pixels, as a scrolling camera would.
    std::vector<std::string> lines;
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return seed = static_cast<std::uint32_t>(seed * 48271ull % 2147483647ull); };
    char line[160];
    for (int i = 0; i < count; ++i) {
        const int x = static_cast<int>(next() % static_cast<std::uint32_t>(width - 32));
        const int y = static_cast<int>(next() % static_cast<std::uint32_t>(height - 32));
        if (kind == "turned") {
            const int cell = static_cast<int>(next() % 64);
            std::snprintf(line, sizeof line, "SPRITE_EX|1|%d|%d|32|32|%d|%d|%.4f|1|1|16|16|255|255|255|255",
                          cell % 8 * 32, cell / 8 * 32, x + 16, y + 16, (i % 360) * 0.0174533 + 0.001);
        } else if (kind == "lines") {
            const int length = 8 + static_cast<int>(next() % 57);
            const double angle = (i % 360) * 0.0174533;
            std::snprintf(line, sizeof line, "LINE|%d|%d|%.2f|%.2f|2|%u|%u|%u|255", x, y,
                          x + length * std::cos(angle), y + length * std::sin(angle), next() % 256,
                          next() % 256, next() % 256);
        } else if (kind == "circles") {
            std::snprintf(line, sizeof line, "CIRCLE|%d|%d|16|0|%u|%u|%u|255", x + 16, y + 16, next() % 256,
                          next() % 256, next() % 256);
        } else {
            std::fprintf(stderr, "unknown shape kind %s\n", kind.c_str());
            return 2;
        }
        lines.emplace_back(line);
    }
    for (int i = 0; i < 10 && window.PumpMessages(); ++i) {
        renderer.Clear(Vantorel::Color{18, 20, 26});
        renderer.Present();
    }
    long frames = 0;
    const Clock::time_point start = Clock::now();
    while (window.PumpMessages() && SecondsSince(start) < seconds) {
        state.drawList.Clear();
        const int shift = VantorelBench::SceneShift(frames);
        Vantorel::HandleLine(state,
                             "TRANSFORM|1|0|0|1|" + std::to_string(shift) + "|" + std::to_string(shift));
        for (const std::string& text : lines)
            Vantorel::HandleLine(state, text);
        renderer.Clear(Vantorel::Color{18, 20, 26});
        renderer.Draw(state.drawList);
        renderer.Present();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++frames;
    }
    std::printf("fps %.1f\n", static_cast<double>(frames) / SecondsSince(start));
    return 0;
}

// A line "<name>: <kib> kB" of /proc/self/status.
long StatusKib(const char* name)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return -1;
    char line[256];
    long value = -1;
    const std::size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, name, length) == 0 && line[length] == ':')
            value = std::atol(line + length + 1);
    }
    std::fclose(status);
    return value;
}

// Resets the peak resident size to the current one, so the peak that follows
// belongs to what runs next.
void ResetPeakResident()
{
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

int Decode(const char* file)
{
    Vantorel::ImageStore store;
    const long before = StatusKib("VmRSS");
    ResetPeakResident();
    const Clock::time_point start = Clock::now();
    const auto error = store.Load(1, file, std::filesystem::current_path());
    const double milliseconds = 1000.0 * SecondsSince(start);
    if (error) {
        std::fprintf(stderr, "%s\n", error->c_str());
        return 1;
    }
    std::printf("decode_ms %.2f peak_growth_kib %ld\n", milliseconds, StatusKib("VmHWM") - before);
    return 0;
}

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const auto number = [&](int index, double fallback) {
        return argc > index ? std::atof(argv[index]) : fallback;
    };
    if (mode == "inprocess")
        return InProcess(static_cast<int>(number(2, 0)), number(3, 5), false);
    if (mode == "fill-alpha")
        return InProcess(static_cast<int>(number(2, 10000)), number(3, 5), false, 128);
    if (mode == "inprocess-lines")
        return InProcess(static_cast<int>(number(2, 0)), number(3, 5), true);
    if (mode == "limit")
        return Limit(static_cast<int>(number(2, 0)), number(3, 5));
    if (mode == "text")
        return Text(static_cast<int>(number(2, 1000)), number(3, 5));
    if (mode == "present")
        return Present(argc > 2 && std::strcmp(argv[2], "on") == 0, number(3, 3));
    if (mode == "fill")
        return Fill(static_cast<int>(number(2, 10000)), static_cast<int>(number(3, 50)));
    if (mode == "sprites" && argc > 4)
        return Sprites(static_cast<int>(number(2, 1000)), number(3, 5), argv[4]);
    if (mode == "shapes" && argc > 6)
        return Shapes(argv[2], static_cast<int>(number(3, 10000)), number(4, 5),
                      static_cast<int>(number(5, 800)), static_cast<int>(number(6, 600)),
                      argc > 7 ? argv[7] : ".");
    if (mode == "decode" && argc > 2)
        return Decode(argv[2]);
    if (mode == "roundtrip")
        return RoundTrip(static_cast<int>(number(2, 5000)));
    std::fprintf(
        stderr,
        "usage: vantorel_frame_bench "
        "inprocess|inprocess-lines|limit|fill-alpha|text|sprites|shapes|decode|present|fill|roundtrip ...\n");
    return 2;
}
