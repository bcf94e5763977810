// A window and its renderer driven as the engine's frame loop drives them, for
// the Wine tests that send real X input (tests/win32/test_wine_window.py).
// Each frame it pumps, writes what the frame takes from the mouse input as
//   INPUT|<mouseX>|<mouseY>|<buttons>|<wheel>|<width>|<height>|<text>
// on stdout, and draws the background and the fills.
//   vantorel_win32_probe --title-hex <UTF-8 as hex> [--size W H] [--frame-ms N]
//     [--background r,g,b] [--fills x,y,w,h,r,g,b,a;...] [--retitle-hex <hex>]
//     [--seconds N] [--bench N,alpha]
// --retitle-hex sets that title after the first frame; it ends on a close request or after
// --seconds (default 120). --bench draws the reference scene of N rectangles
// with the opacity each frame, as fast as it can, and prints only
// "FPS|<frames per second>" at the end.
// --texts x,y,size,r,g,b,a,<UTF-8 as hex>;... draws those lines after the fills
// each frame. --font prints "FONT|<fallback>|<codepoints>|<name>",
// "ADVANCE|<codepoint>|<advance>" for W, i and space and "VSYNC|<0 or 1>",
// then ends. --text-bench draws 1,000 lines of 20 characters at sizes 16..24
// each frame, as fast as it can, and prints "FPS|<frames per second>".
#include "bench/frames/BenchScene.h"
#include "input/Mouse.h"
#include "platform/Renderer.h"
#include "platform/Window.h"
#include "platform/win32/Win32.h"

// <windows.h> names the wide DrawTextW DrawText.
#undef DrawText

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <string_view>
#include <vector>

using namespace Vantorel;

namespace {

// Opens a window from command-line options and runs it in one of four ways: a paced loop that
// reports mouse input, two speed measurements, or a short font report. Parse fills an Options,
// using FromHex, Numbers, ColorFrom and Lines to decode the values, and nothing changes it
// afterwards. The main function then creates the window, initialises the renderer on it and hands
// both to the chosen mode. All loops pump messages once a frame and end on a close request or when
// the time is up.
std::string FromHex(std::string_view hex)
{
    std::string text;
    // Takes two digits at a time, so "4869" becomes "Hi". An odd digit at the end is dropped, and
    // a pair that is not hex becomes a zero byte.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        text.push_back(static_cast<char>(std::strtoul(std::string(hex.substr(i, 2)).c_str(), nullptr, 16)));
    return text;
}

// Reads whole numbers with any single character between them, so commas and semicolons work alike
// and "1,2;3" gives 1, 2, 3. The caller has to check how many came back.
std::vector<int> Numbers(const std::string& text)
{
    std::vector<int> numbers;
    const char* at = text.c_str();
    while (*at != '\0') {
        char* end = nullptr;
        // The number is stored before the check, so text that is not a number adds one 0 and then
        // ends the list: "1,x" gives 1, 0.
        numbers.push_back(static_cast<int>(std::strtol(at, &end, 10)));
        if (end == at)
            break;
        // Steps over the separator but never past the terminating zero, which ends the loop.
        at = *end == '\0' ? end : end + 1;
    }
    return numbers;
}

// Reads three entries from index at on without a check, so the caller makes sure they exist.
// Values are cut to eight bits, so 256 becomes 0.
Color ColorFrom(const std::vector<int>& n, std::size_t at, int alpha)
{
    return Color{static_cast<std::uint8_t>(n[at]), static_cast<std::uint8_t>(n[at + 1]),
                 static_cast<std::uint8_t>(n[at + 2]), static_cast<std::uint8_t>(alpha)};
}

struct Options {
    int width = 160;
    int height = 120;
    int frameMs = 16;
    double seconds = 120.0;
    std::string title;
    std::string retitle;
    Color background{18, 20, 26};
    std::vector<RectCommand> fills;
    // A negative count means no benchmark. Zero is a real request, for a scene without rectangles,
    // as main tests for 0 or more.
    int benchCount = -1;
    int benchAlpha = 255;
    struct Line {
        float x, y, size;
        Color color;
        std::string text;
    };
    std::vector<Line> texts;
    bool font = false;
    bool textBench = false;
};

// Splits at semicolons and keeps the items that have seven numbers, each followed by a comma, with
// the rest taken as hex text. "5,6,20,255,0,0,255,4869" becomes a red "Hi" at (5, 6) in size 20.
// Hex digits contain no separator, so any typed character can be passed.
std::vector<Options::Line> Lines(const std::string& text)
{
    std::vector<Options::Line> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(';', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(at, end - at);
        at = end + 1;
        float v[7] = {};
        const char* p = item.c_str();
        bool ok = true;
        for (float& value : v) {
            char* next = nullptr;
            value = std::strtof(p, &next);
            // An item with a missing number or comma is left out, and the items after it are still
            // read.
            if (next == p || *next != ',') {
                ok = false;
                break;
            }
            p = next + 1;
        }
        if (ok)
            lines.push_back(
                Options::Line{v[0], v[1], v[2],
                              Color{static_cast<std::uint8_t>(v[3]), static_cast<std::uint8_t>(v[4]),
                                    static_cast<std::uint8_t>(v[5]), static_cast<std::uint8_t>(v[6])},
                              FromHex(p)});
    }
    return lines;
}

Options Parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i on, so a value is not taken for an option in the next round. After the last
        // argument it gives an empty string, which the number options read as 0.
        const auto next = [&]() { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (arg == "--size") {
            // Two separate statements fix the order, width first, since each call takes the next
            // argument.
            options.width = std::atoi(next().c_str());
            options.height = std::atoi(next().c_str());
        } else if (arg == "--frame-ms") {
            options.frameMs = std::atoi(next().c_str());
        } else if (arg == "--seconds") {
            options.seconds = std::atof(next().c_str());
        } else if (arg == "--title-hex") {
            options.title = FromHex(next());
        } else if (arg == "--retitle-hex") {
            options.retitle = FromHex(next());
        } else if (arg == "--background") {
            const std::vector<int> n = Numbers(next());
            // Any other count leaves the default background in place.
            if (n.size() == 3)
                options.background = ColorFrom(n, 0, 255);
        } else if (arg == "--fills") {
            const std::vector<int> n = Numbers(next());
            // Takes whole groups of eight: position, size, colour and opacity. With 17 numbers
            // there are two fills and the last number is ignored.
            for (std::size_t at = 0; at + 8 <= n.size(); at += 8)
                options.fills.push_back(RectCommand{
                    static_cast<float>(n[at]), static_cast<float>(n[at + 1]), static_cast<float>(n[at + 2]),
                    static_cast<float>(n[at + 3]), ColorFrom(n, at + 4, n[at + 7])});
        } else if (arg == "--texts") {
            options.texts = Lines(next());
        } else if (arg == "--font") {
            options.font = true;
        } else if (arg == "--text-bench") {
            options.textBench = true;
        } else if (arg == "--bench") {
            const std::vector<int> n = Numbers(next());
            if (n.size() == 2) {
                options.benchCount = n[0];
                options.benchAlpha = n[1];
            }
        }
    }
    return options;
}

int Bench(Window& window, Renderer& renderer, const Options& options)
{
    const auto scene = VantorelBench::MakeScene(options.benchCount);
    // Sized once and overwritten in each frame, so the loop does not allocate for its commands.
    std::vector<RectCommand> commands(scene.size());
    const auto start = std::chrono::steady_clock::now();
    long frames = 0;
    double elapsed = 0.0;
    while (elapsed < options.seconds && window.PumpMessages()) {
        // The shift depends on the frame number and moves the whole scene, so frames need not be
        // identical.
        const int shift = VantorelBench::SceneShift(frames);
        for (std::size_t i = 0; i < scene.size(); ++i) {
            const auto& rect = scene[i];
            commands[i] =
                RectCommand{static_cast<float>(rect.x + shift), static_cast<float>(rect.y + shift),
                            static_cast<float>(rect.width), static_cast<float>(rect.height),
                            Color{rect.r, rect.g, rect.b, static_cast<std::uint8_t>(options.benchAlpha)}};
        }
        renderer.Clear(options.background);
        renderer.DrawRects(commands);
        renderer.Present();
        ++frames;
        // Taken after Present, so the time covers each counted frame in full. 600 frames in 4
        // seconds print FPS|150.
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::printf("FPS|%.0f\n", static_cast<double>(frames) / elapsed);
    return 0;
}

int TextBench(Window& window, Renderer& renderer, const Options& options)
{
    const std::string sample = "Score 12345 Lives 3!";
    const auto start = std::chrono::steady_clock::now();
    long frames = 0;
    double elapsed = 0.0;
    while (elapsed < options.seconds && window.PumpMessages()) {
        renderer.Clear(options.background);
        // Lays the lines out in 5 columns, 160 pixels apart, and 200 rows, 3 pixels apart, so they
        // overlap heavily. With 20 characters a line, a frame draws 20,000.
        for (int i = 0; i < 1000; ++i) {
            const int column = i % 5;
            const int row = i / 5;
            // Moves the text by 0 to 6 pixels from frame to frame.
            const auto x = static_cast<float>(column * 160 + static_cast<int>(frames % 7));
            // Wraps the rows at 580 pixels: row 193 is at 579 and row 194 starts again at 2.
            const auto y = static_cast<float>((row * 3) % 580);
            const auto size = static_cast<float>(16 + i % 9);
            renderer.DrawText(x, y, size, Color{230, 230, 240, 255}, sample);
        }
        renderer.Present();
        ++frames;
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::printf("FPS|%.0f\n", static_cast<double>(frames) / elapsed);
    return 0;
}

int FontReport(Renderer& renderer)
{
    const FontAdvances& font = renderer.Font();
    std::printf("FONT|%u|%zu|%s\n", font.fallback, font.Size(), font.name.c_str());
    for (const char32_t codepoint : {U'W', U'i', U' '})
        std::printf("ADVANCE|%u|%u\n", static_cast<unsigned>(codepoint), font.Advance(codepoint));
    // This call also tries to switch vsync on. The report shows whether that worked.
    std::printf("VSYNC|%d\n", renderer.EnableVsync() ? 1 : 0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    _setmode(_fileno(stdout), _O_BINARY); // the typed text's bytes as they are, \n alone
    const Options options = Parse(argc, argv);
    Window window;
    std::string error;
    if (!window.Create(options.width, options.height, options.title, error)) {
        // Errors go to stderr, so a reader of stdout meets nothing but the report lines.
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    Renderer renderer;
    renderer.Initialize(window);
    // The modes are tried in this order, so the rectangle benchmark wins over the text one, and
    // both win over the font report.
    if (options.benchCount >= 0)
        return Bench(window, renderer, options);
    if (options.textBench)
        return TextBench(window, renderer, options);
    if (options.font)
        return FontReport(renderer);

    const auto start = std::chrono::steady_clock::now();
    long frame = 0;
    while (window.PumpMessages()) {
        // Taken right after the pump, so the line holds what arrived since the last frame.
        const MouseInput input = TakeMouseInput();
        // The typed text comes last because it may itself contain a bar. A reader should split off
        // the first seven fields and keep the rest whole.
        std::printf("INPUT|%g|%g|%u|%d|%d|%d|%s\n", static_cast<double>(input.mouseX),
                    static_cast<double>(input.mouseY), input.buttons, input.wheel, window.ClientWidth(),
                    window.ClientHeight(), input.text.c_str());
        // Output to a pipe is buffered in blocks, so without this a waiting test would see the
        // lines late and in bursts.
        std::fflush(stdout);
        renderer.Clear(options.background);
        renderer.DrawRects(options.fills);
        for (const Options::Line& line : options.texts)
            renderer.DrawText(line.x, line.y, line.size, line.color, line.text);
        renderer.Present();
        // Runs after the first Present, so the first title stands for one whole frame. An empty
        // title counts as none given.
        if (frame == 0 && !options.retitle.empty())
            window.SetTitle(options.retitle);
        ++frame;
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > options.seconds)
            break;
        // The pause comes on top of the time spent drawing, so a frame lasts somewhat longer than
        // frameMs.
        Sleep(static_cast<DWORD>(options.frameMs));
    }
    return 0;
}
