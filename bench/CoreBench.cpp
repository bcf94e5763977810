// Hot functions of the frame exchange: RECT and FILL line handling, line framing of a
// receive buffer, the key list and the FRAME line; and the opaque fills of a
// frame into memory (the clear and the reference scene's 10,000 rectangles);
// the sprite scene's 10,000 sheet cells through the portable blitter; turned
// sprites, wide lines and circles through the shape painter.
#include "bench/frames/BenchScene.h"
#include "input/Keyboard.h"
#include "render/raster/Painter.h"
#include "render/raster/SpriteBlit.h"
#include "render/raster/WideFill.h"
#include "scripting/LineFramer.h"
#include "scripting/Protocol.h"
#include "scripting/RectLine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Vantorel;

namespace {

// Lines shaped like a game's: a mix of whole and fractional positions, small
// sizes and colour bytes.
std::vector<std::string> TypicalRectLines(std::size_t count)
{
    // Builds the same lines on every run, since the generator starts from a constant. The lines
    // carry no newline; RectStream adds one to each where a byte stream is wanted.
    std::vector<std::string> lines;
    lines.reserve(count);
    // The start value must not be 0: the generator only multiplies and takes a remainder, so from
    // 0 it would give 0 for ever.
    std::uint32_t state = 12345;
    const auto next = [&] {
        // The product is taken in 64 bits because a state just below 2147483647 times 16807 is
        // about 3.6e13, far past 32 bits. The first step gives 12345 * 16807 = 207482415.
        return state = static_cast<std::uint32_t>(std::uint64_t{state} * 16807 % 2147483647);
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t x = next() % 720;
        const std::uint32_t y = next() % 560;
        const bool fractional = i % 4 == 0;
        lines.push_back("RECT|" + std::to_string(x) + (fractional ? ".5" : "") + "|" + std::to_string(y) +
                        (fractional ? ".25" : "") + "|" + std::to_string(4 + next() % 32) + "|" +
                        std::to_string(4 + next() % 32) + "|" + std::to_string(next() % 256) + "|" +
                        std::to_string(next() % 256) + "|" + std::to_string(next() % 256));
    }
    return lines;
}

// Whole-pixel rectangles as a script host writes them: "RECT|12|345|20|16|255|0|128".
std::vector<std::string> PlainRectLines(std::size_t count)
{
    std::vector<std::string> lines;
    lines.reserve(count);
    // Another start value than TypicalRectLines uses, so the two sets differ in their numbers as
    // well as in having no fractions.
    std::uint32_t state = 54321;
    const auto next = [&] {
        return state = static_cast<std::uint32_t>(std::uint64_t{state} * 16807 % 2147483647);
    };
    for (std::size_t i = 0; i < count; ++i)
        lines.push_back("RECT|" + std::to_string(next() % 800) + "|" + std::to_string(next() % 600) + "|" +
                        std::to_string(4 + next() % 32) + "|" + std::to_string(4 + next() % 32) + "|" +
                        std::to_string(next() % 256) + "|" + std::to_string(next() % 256) + "|" +
                        std::to_string(next() % 256));
    return lines;
}

// A stream of at least the given number of bytes that ends on a whole line. The last line may
// carry it past the mark, so callers take the length from size() and not from what they asked for.
std::string RectStream(std::size_t bytes)
{
    // 4096 lines are made once and repeated in turn, which keeps the setup of a 16 MiB stream
    // short.
    const auto lines = TypicalRectLines(4096);
    std::string stream;
    // The longest line, such as "RECT|719.5|559.25|35|35|255|255|255", is 36 bytes with its
    // newline, so the 64 spare bytes hold any overshoot and the string does not grow while it is
    // filled.
    stream.reserve(bytes + 64);
    for (std::size_t i = 0; stream.size() < bytes; ++i)
        stream += lines[i % lines.size()] + "\n";
    return stream;
}

// Times HandleLine over the mixed lines, with one ProtocolState kept for the whole run, so an
// iteration stands for one frame of a running game and not for a fresh start.
void BM_HandleLineRects(benchmark::State& state)
{
    const auto lines = TypicalRectLines(10000);
    ProtocolState protocol;
    // Reserved before timing, and clear() keeps a vector's capacity, so the figure leaves out the
    // growth of the list.
    protocol.drawList.rects.reserve(lines.size());
    for (auto _ : state) {
        protocol.drawList.rects.clear(); // once per frame of 10,000 rectangles, as Update does
        for (const auto& line : lines)
            HandleLine(protocol, line);
        benchmark::DoNotOptimize(protocol.drawList.rects.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(lines.size()));
    // The rate flag multiplies the value by the iteration count and divides by the time, so the
    // counter needs only the lines of one iteration.
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(lines.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_HandleLineRects);

// One frame of the sprite scene (Scene.h, 10,000 sprites and the background)
// through HandleLine with images agreed, as the engine receives it.
void BM_HandleLineSprites(benchmark::State& state)
{
    // The scene as it stands in frame 7, all sprites shifted by 7 pixels. With the background line
    // in front this makes 10,001 lines.
    std::string frame;
    VantorelBench::AppendSpriteSceneLines(VantorelBench::MakeSpriteScene(10000), 7, frame);
    std::vector<std::string> lines;
    // AppendSpriteSceneLines ends each line with a newline, so find() always hits. The newline
    // itself is left out of the stored line.
    for (std::size_t at = 0; at < frame.size();) {
        const std::size_t end = frame.find('\n', at);
        lines.push_back(frame.substr(at, end - at));
        at = end + 1;
    }
    ProtocolState protocol;
    // The outcome of the feature exchange is set by hand, since no script host takes part here.
    // Image is the only feature agreed.
    protocol.offered = kEngineFeatures;
    protocol.answered = true;
    protocol.agreed = Bit(Feature::Image);
    // The ids and sizes have to match what the SPRITE lines name: id 1 is the 256x256 sheet, whose
    // last cell ends at 224 + 32 = 256, and id 2 the 800x600 background.
    for (const std::uint32_t id : {1u, 2u}) {
        auto image = std::make_shared<Image>();
        image->width = id == 1 ? 256 : 800;
        image->height = id == 1 ? 256 : 600;
        image->pixels.assign(static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height),
                             0xFF000000u);
        // Runs after the pixels are filled in, because it judges the rows by their content. The
        // image is then moved into the store, so it must be complete by this point.
        image->MarkOpaqueRows();
        protocol.images.Insert(id, std::move(image));
    }
    for (auto _ : state) {
        // Without this the list would gain 10,001 sprites in each iteration, and later iterations
        // would time an ever larger list.
        protocol.drawList.Clear();
        for (const auto& line : lines)
            HandleLine(protocol, line);
        benchmark::DoNotOptimize(protocol.drawList.sprites.data());
    }
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(lines.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_HandleLineSprites);

// 10,000 plain-integer lines through each RECT reader: ParseRectLine as the
// engine calls it, then each reader alone (the simple one was the first tried
// before the plain-integer reader came in front of it).
void BM_RectReaders(benchmark::State& state)
{
    // One buffer, as the line framer hands lines out of its receive buffer.
    std::string buffer;
    for (const auto& line : PlainRectLines(10000))
        buffer += line + "\n";
    // The views point into buffer, so they are taken only once it is complete: an append after
    // this could move its storage and leave them dangling.
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < buffer.size();) {
        const std::size_t stop = buffer.find('\n', at);
        lines.push_back(std::string_view(buffer).substr(at, stop - at));
        at = stop + 1;
    }
    // 0 to 3 pick the reader. The switch below and the label at the end both map these numbers and
    // must be kept in step.
    const auto reader = state.range(0);
    std::uint32_t sum = 0;
    for (auto _ : state) {
        for (const auto& line : lines) {
            RectCommand command;
            bool read = false;
            // The choice is made for each line, but it is the same throughout a run, so all four
            // readers carry the same small cost. Two of them return an optional result and two
            // fill command and return a bool; both forms end in the same pair of variables.
            switch (reader) {
            case 0:
                if (const auto parsed = ParseRectLine(line)) {
                    command = *parsed;
                    read = true;
                }
                break;
            case 1:
                read = RectLine::ReadPlainIntegers(line, command);
                break;
            case 2:
                read = RectLine::ReadSimple(line, command);
                break;
            default:
                if (const auto parsed = RectLine::ReadGeneral(line)) {
                    command = *parsed;
                    read = true;
                }
                break;
            }
            // Using a parsed value keeps the reading from being optimised away. A refused line
            // adds 1000, which no colour byte can, and command is then not looked at. The sum may
            // wrap, which is well defined for unsigned numbers.
            sum += read ? command.color.b : 1000u;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetLabel(reader == 0   ? "ParseRectLine"
                   : reader == 1 ? "plain"
                   : reader == 2 ? "simple"
                                 : "general");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(BM_RectReaders)->ArgName("reader")->DenseRange(0, 3);

// HandleLine on the plain lines: what a frame of whole-pixel rectangles costs.
void BM_HandleLinePlainRects(benchmark::State& state)
{
    // The same 10,000 lines as in BM_RectReaders, so the time above its reader 0 is what
    // HandleLine adds around ParseRectLine.
    const auto lines = PlainRectLines(10000);
    ProtocolState protocol;
    protocol.drawList.rects.reserve(lines.size());
    for (auto _ : state) {
        protocol.drawList.rects.clear();
        for (const auto& line : lines)
            HandleLine(protocol, line);
        benchmark::DoNotOptimize(protocol.drawList.rects.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(BM_HandleLinePlainRects);

// HandleLine on 10,000 half-transparent fills, the typical lines made FILL
// lines with an opacity, with alpha agreed: FILL's path through the readers.
void BM_HandleLineFills(benchmark::State& state)
{
    std::vector<std::string> lines = TypicalRectLines(10000);
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i] = "FILL" + lines[i].substr(4) + "|" + std::to_string(1 + i % 254);
    ProtocolState protocol;
    protocol.agreed = Bit(Feature::Alpha);
    protocol.drawList.rects.reserve(lines.size());
    for (auto _ : state) {
        protocol.drawList.rects.clear();
        for (const auto& line : lines)
            HandleLine(protocol, line);
        benchmark::DoNotOptimize(protocol.drawList.rects.data());
    }
    // A refused line would cost less and make the figure look better than it is. The check works
    // after the loop because the list is cleared at the start of an iteration, so the last one's
    // rectangles are still there.
    if (protocol.drawList.rects.size() != lines.size())
        state.SkipWithError("a FILL line was dropped");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(BM_HandleLineFills);

// The receive buffer filled in reads of the given size (64 KiB as the engine
// reads, 512 bytes as small pipe reads come) and drained line by line.
void BM_LineFraming(benchmark::State& state)
{
    // The first argument is in MiB: 16 << 20 is 16,777,216 bytes. The second is the read size in
    // bytes.
    const std::string stream = RectStream(static_cast<std::size_t>(state.range(0)) << 20);
    const auto readSize = static_cast<std::size_t>(state.range(1));
    for (auto _ : state) {
        // A new framer for each iteration, so the growth of its buffer is part of the time.
        LineFramer framer;
        std::size_t lines = 0;
        std::string_view line;
        // substr cuts the last read to what is left. Reads end anywhere within a line, so the
        // framer has to keep the unfinished part until the next Append.
        for (std::size_t at = 0; at < stream.size(); at += readSize) {
            framer.Append(std::string_view(stream).substr(at, readSize));
            // Drained after each read, so no more than one unfinished line waits in the framer
            // when the next bytes arrive.
            while (framer.NextLine(line))
                ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(stream.size()));
}
// Two stream lengths for each read size: if framing costs the same per byte however long the
// stream is, the 1 and 16 MiB runs show about the same byte rate.
BENCHMARK(BM_LineFraming)
    ->ArgNames({"MiB", "read"})
    ->Args({1, 64 * 1024})
    ->Args({16, 64 * 1024})
    ->Args({1, 512})
    ->Args({16, 512})
    ->Unit(benchmark::kMillisecond);

// The pressed keys are state shared by the whole process, not held in the benchmark. They are
// released before and after, so that neither an earlier benchmark's keys count here nor these in a
// later one.
void BM_FormatPressedKeys(benchmark::State& state)
{
    ReleaseAllKeys();
    const auto down = static_cast<std::uint32_t>(state.range(0));
    for (std::uint32_t i = 0; i < down; ++i)
        SetKeyDown(i == 0 ? 37 : (i == 1 ? 65 : 255 - i), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatPressedKeys());
    ReleaseAllKeys();
}
BENCHMARK(BM_FormatPressedKeys)->Arg(0)->Arg(2)->Arg(10)->Arg(256);

// Times the key list and the FRAME line together. The keys held are those of BM_FormatPressedKeys
// with 2, so the difference between the two is the cost of the line itself.
void BM_FormatFrameLine(benchmark::State& state)
{
    ReleaseAllKeys();
    SetKeyDown(37, true);
    SetKeyDown(65, true);
    float delta = 1.0f / 60.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatFrameLine(delta, FormatPressedKeys()));
        // Floats near 1/60 lie about 1.9e-9 apart, so adding 1e-9 rounds up to the next one and
        // the number to format changes. The growth ends at 0.03125, where the wider spacing rounds
        // the step away, so the value remains a plausible frame time.
        delta += 1e-9f;
    }
    ReleaseAllKeys();
}
BENCHMARK(BM_FormatFrameLine);

// One frame's key counts: none (the usual frame, no line sent), two keys, or
// every key counted (the longest KEYS line).
void BM_TakeKeyCounts(benchmark::State& state)
{
    const auto counted = static_cast<std::uint32_t>(state.range(0));
    ReleaseAllKeys();
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < counted; ++i) {
            // The key goes up before it goes down because the round before left it held; this way
            // each round holds a real change from up to down. These two calls per key are part of
            // the time.
            SetKeyDown(i == 0 ? 8 : (i == 1 ? 65 : 255 - i), false);
            SetKeyDown(i == 0 ? 8 : (i == 1 ? 65 : 255 - i), true);
        }
        benchmark::DoNotOptimize(TakeKeyCounts());
    }
    ReleaseAllKeys();
    // Takes whatever counts are still pending, as they too outlive this function and could show up
    // in a later benchmark.
    TakeKeyCounts();
}
BENCHMARK(BM_TakeKeyCounts)->Arg(0)->Arg(2)->Arg(256);

// An 800x600 frame of 32-bit pixels, rows contiguous as in SDL's window
// surface and the Win32 DIB.
constexpr int kFrameWidth = 800;
constexpr int kFrameHeight = 600;
// In bytes, 800 * 4 = 3200, as the WideFill and SpriteBlit calls expect. The scalar loops step a
// 32-bit pointer instead and so use kFrameWidth.
constexpr std::ptrdiff_t kFramePitch = kFrameWidth * 4;

// The values are passed as benchmark arguments and appear as numbers in the benchmark names, so
// reordering them would make new results look like those of another method.
enum FillMethod : std::int64_t { kScalar, kWide, kMemset, kSse2 };

// Any value that is not one of the three tested is labelled memset, so a new method needs its own
// case here.
const char* MethodName(std::int64_t method)
{
    return method == kScalar ? "scalar fill_n (before)"
           : method == kWide ? "wide (AVX2 where present)"
           : method == kSse2 ? "wide, SSE2 only"
                             : "memset";
}

// The clear of the whole frame: the engine's background (bytes unequal: a
// wide fill) and black (a memset), against the scalar loop and memset itself.
void BM_ClearFrame(benchmark::State& state)
{
    std::vector<std::uint32_t> frame(std::size_t{kFrameWidth} * kFrameHeight);
    const auto method = state.range(0);
    // 0x12, 0x14 and 0x1A are red 18, green 20 and blue 26; the top byte is unused and stays 0.
    const std::uint32_t pixel = state.range(1) != 0 ? 0x0012141Au : 0u;
    auto* const first = reinterpret_cast<std::uint8_t*>(frame.data());
    for (auto _ : state) {
        switch (method) {
        case kScalar:
            for (int y = 0; y < kFrameHeight; ++y)
                std::fill_n(frame.data() + std::size_t(y) * kFrameWidth, kFrameWidth, pixel);
            break;
        case kWide:
            WideFill::ClearRows(first, kFramePitch, kFrameHeight, kFrameWidth, pixel);
            break;
        default:
            // memset repeats a single byte, so it gives the right frame only when all four bytes
            // of the pixel are equal. That is why kMemset is registered with black alone.
            std::memset(first, static_cast<int>(pixel & 0xFF), frame.size() * 4);
            break;
        }
        benchmark::DoNotOptimize(frame.data());
        // Makes the compiler assume the frame's memory is read here, so it can't drop fills that
        // the next iteration overwrites.
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string(MethodName(method)) + (pixel != 0 ? ", colour 18,20,26" : ", black"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(frame.size() * 4));
}
BENCHMARK(BM_ClearFrame)
    ->ArgNames({"method", "colour"})
    ->Args({kScalar, 1})
    ->Args({kWide, 1})
    ->Args({kScalar, 0})
    ->Args({kWide, 0})
    ->Args({kMemset, 0})
    ->Unit(benchmark::kMicrosecond);

// The reference scene's 10,000 opaque rectangles (4 to 35 pixels a side),
// clipped to the frame as the renderer clips them.
void BM_SceneFills(benchmark::State& state)
{
    std::vector<std::uint32_t> frame(std::size_t{kFrameWidth} * kFrameHeight);
    const auto scene = VantorelBench::MakeScene(static_cast<int>(state.range(1)));
    const auto method = state.range(0);
    for (auto _ : state) {
        for (const VantorelBench::SceneRect& rect : scene) {
            // Only the right and bottom edges need a check, as MakeScene gives no negative
            // positions. The furthest a rectangle reaches is 719 + 35 = 754 and 559 + 35 = 594, so
            // the clip is timed but cuts nothing, and count is at least 4.
            const int right = std::min(rect.x + rect.width, kFrameWidth);
            const int bottom = std::min(rect.y + rect.height, kFrameHeight);
            const auto count = static_cast<std::size_t>(right - rect.x);
            const std::uint32_t pixel = std::uint32_t{rect.r} << 16 | std::uint32_t{rect.g} << 8 | rect.b;
            std::uint32_t* row = frame.data() + std::size_t(rect.y) * kFrameWidth + rect.x;
            if (method == kScalar) {
                for (int y = rect.y; y < bottom; ++y, row += kFrameWidth)
                    std::fill_n(row, count, pixel);
            } else if (method == kSse2) {
                // Calls the SSE2 rows directly, so they can be timed on a machine where FillRows
                // would choose AVX2.
                WideFill::Detail::Sse2Rows(reinterpret_cast<std::uint8_t*>(row), kFramePitch,
                                           static_cast<std::size_t>(bottom - rect.y), count, pixel);
            } else {
                WideFill::FillRows(reinterpret_cast<std::uint8_t*>(row), kFramePitch,
                                   static_cast<std::size_t>(bottom - rect.y), count, pixel);
            }
        }
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(MethodName(method));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(1));
}
BENCHMARK(BM_SceneFills)
    ->ArgNames({"method", "rects"})
    ->Args({kScalar, 10000})
    ->Args({kWide, 10000})
    ->Args({kSse2, 10000})
    ->Unit(benchmark::kMicrosecond);

// Benchmark arguments like FillMethod. Each kind after kOpaqueWhole changes one thing about it:
// the sheet's alpha, the position, the size or the tint.
enum SpriteKind : std::int64_t { kOpaqueWhole, kAlphaWhole, kOpaqueFraction, kOpaqueScaled, kTinted };

const char* SpriteKindName(std::int64_t kind)
{
    return kind == kOpaqueWhole      ? "opaque cells, whole pixels (row copies)"
           : kind == kAlphaWhole     ? "cells with alpha, whole pixels (SIMD blend)"
           : kind == kOpaqueFraction ? "opaque cells at x.75, y.25"
           : kind == kOpaqueScaled   ? "opaque cells scaled by 1.5"
                                     : "opaque cells tinted";
}

// The sprite scene's sheet: 256x256, 8 x 8 cells of 32x32, each cell its
// own colour; with alpha, a quarter of each cell clear and a quarter half
// transparent.
Image SpriteSheet(bool alpha)
{
    Image sheet;
    sheet.width = 256;
    sheet.height = 256;
    for (std::uint32_t y = 0; y < 256; ++y) {
        for (std::uint32_t x = 0; x < 256; ++x) {
            const std::uint32_t cell = y / 32 * 8 + x / 32;
            // Red is at most 63 * 4 = 252, green and blue at most 31 * 8 = 248, so no channel
            // spills into the next. Pixel (40, 70) lies in cell 2 * 8 + 1 = 17 and becomes
            // 0xFF444030.
            std::uint32_t pixel = 0xFF000000u | (cell * 4) << 16 | (x % 32 * 8) << 8 | (y % 32 * 8);
            // Columns 0 to 7 of a cell are clear and 8 to 15 half transparent, with the colour
            // halved to suit the alpha (premultiplied). One shift halves all channels, and the
            // mask removes the bit each passes to its neighbour: 0xFF444030 becomes 0x80222018.
            if (alpha && x % 32 < 8)
                pixel = 0;
            else if (alpha && x % 32 < 16)
                pixel = 0x80000000u | ((pixel >> 1) & 0x007F7F7Fu);
            sheet.pixels.push_back(pixel);
        }
    }
    // Has to follow the last pixel. In the sheet with alpha each row crosses clear columns, so
    // none of its rows is opaque throughout.
    sheet.MarkOpaqueRows();
    return sheet;
}

// The sprite scene's 10,000 cells drawn by SpriteBlit::Draw into an 800x600
// frame, as both backends draw them.
void BM_SpriteScene(benchmark::State& state)
{
    const auto kind = state.range(0);
    const Image sheet = SpriteSheet(kind == kAlphaWhole);
    const auto scene = VantorelBench::MakeSpriteScene(static_cast<int>(state.range(1)));
    std::vector<Sprite> sprites;
    const float fractionX = kind == kOpaqueFraction ? 0.75f : 0.0f;
    const float fractionY = kind == kOpaqueFraction ? 0.25f : 0.0f;
    // 48 is 32 * 1.5. At this size a sprite at x = 767 would end at 815, so some sprites are
    // clipped at the frame's edge; at 32 they all fit.
    const float size = kind == kOpaqueScaled ? 48.0f : 32.0f;
    const Color tint = kind == kTinted ? Color{200, 150, 100, 255} : Color{255, 255, 255, 255};
    // Turns the cell number into its corner in the sheet, with the same layout as SpriteSheet:
    // cell 17 starts at (32, 64).
    for (const VantorelBench::SceneSprite& s : scene)
        sprites.push_back(Sprite{static_cast<float>(s.cell % 8 * 32), static_cast<float>(s.cell / 8 * 32), 32,
                                 32, static_cast<float>(s.x) + fractionX, static_cast<float>(s.y) + fractionY,
                                 size, size, tint});
    // Filled once and not cleared between iterations, so only the sprites are timed and they are
    // drawn over the result of the iteration before.
    std::vector<std::uint32_t> frame(std::size_t{kFrameWidth} * kFrameHeight, 0xFF12141Au);
    SpriteBlit::Target target;
    target.pixels = reinterpret_cast<std::uint8_t*>(frame.data());
    target.pitch = kFramePitch;
    target.width = kFrameWidth;
    target.height = kFrameHeight;
    // Working storage handed to each Draw call. It lives outside the loop so that its memory can
    // be reused from sprite to sprite.
    std::vector<std::int32_t> columns;
    for (auto _ : state) {
        for (const Sprite& sprite : sprites)
            SpriteBlit::Draw(target, sheet, sprite, columns);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(SpriteKindName(kind));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(1));
}
BENCHMARK(BM_SpriteScene)
    ->ArgNames({"kind", "sprites"})
    ->Args({kOpaqueWhole, 10000})
    ->Args({kAlphaWhole, 10000})
    ->Args({kOpaqueFraction, 10000})
    ->Args({kOpaqueScaled, 10000})
    ->Args({kTinted, 10000})
    ->Unit(benchmark::kMicrosecond);

// The frames the painter's figures are taken at.
struct FrameSize {
    int width;
    int height;
};
// The "frame" argument of the painter benchmarks is an index into this array, so a new size
// belongs at the end and there is no range check.
constexpr FrameSize kFrameSizes[] = {{800, 600}, {1920, 1080}};

std::string FrameLabel(const FrameSize& size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// The sprite scene's 10,000 cells (with alpha) through Painter::DrawSprite,
// each turned by its own angle about its middle, or unturned (which is
// SpriteBlit's path), in a frame of either size (the scene spread over it).
void BM_TurnedSprites(benchmark::State& state)
{
    const FrameSize size = kFrameSizes[state.range(0)];
    const bool turned = state.range(1) != 0;
    const Image sheet = SpriteSheet(true);
    const auto scene = VantorelBench::MakeSpriteScene(10000);
    std::vector<std::uint32_t> frame(
        static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height), 0xFF12141Au);
    // The surface points into frame's memory, so the vector must not be resized while the painter
    // is in use. The pitch is in bytes.
    Raster::Painter painter(Raster::MakeSurface(reinterpret_cast<std::uint8_t*>(frame.data()), size.width * 4,
                                                size.width, size.height, Raster::ChannelOrder::Xrgb));
    // Stretches the positions but not the sprites: at 1920x1080 the factors are 2.4 and 1.8, so x
    // = 100 becomes 240 while a cell stays 32x32.
    const float spreadX = static_cast<float>(size.width) / 800.0f;
    const float spreadY = static_cast<float>(size.height) / 600.0f;
    for (auto _ : state) {
        for (std::size_t i = 0; i < scene.size(); ++i) {
            const VantorelBench::SceneSprite& s = scene[i];
            Raster::DrawOptions options;
            options.source = Raster::SourceRect{static_cast<float>(s.cell % 8 * 32),
                                                static_cast<float>(s.cell / 8 * 32), 32, 32};
            // (16, 16) is the middle of a cell, the point it turns about. The position below is
            // moved by 16 as well, so an unturned cell has its corner at the scene's scaled
            // position.
            options.originX = 16;
            options.originY = 16;
            // 0.0174533 is one degree in radians. The extra 0.001 keeps every 360th sprite, whose
            // angle would be 0, from counting as unturned and taking the cheaper path.
            options.rotation = turned ? static_cast<float>(i % 360) * 0.0174533f + 0.001f : 0.0f;
            painter.DrawSprite(sheet, static_cast<float>(s.x) * spreadX + 16,
                               static_cast<float>(s.y) * spreadY + 16, options);
        }
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(FrameLabel(size) + (turned ? ", turned 32x32 cells with alpha" : ", unturned (the blit)"));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 10000);
}
BENCHMARK(BM_TurnedSprites)
    ->ArgNames({"frame", "turned"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMicrosecond);

// Shapes spread over the frame: 10,000 lines of width 2 (8 to 64 pixels long,
// any direction) or 2,000 filled circles of radius 16, antialiased or not,
// each its own opaque colour.
void BM_Shapes(benchmark::State& state)
{
    const FrameSize size = kFrameSizes[state.range(0)];
    const bool circles = state.range(1) != 0;
    const bool antialias = state.range(2) != 0;
    const int count = circles ? 2000 : 10000;
    std::vector<std::uint32_t> frame(
        static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height), 0xFF12141Au);
    Raster::Painter painter(Raster::MakeSurface(reinterpret_cast<std::uint8_t*>(frame.data()), size.width * 4,
                                                size.width, size.height, Raster::ChannelOrder::Xrgb));
    painter.SetAntialias(antialias);
    // A start, the offset from there to the line's end, and a colour. Circles use the start as
    // their centre and ignore the offset.
    struct Shape {
        float x, y, dx, dy;
        Color color;
    };
    std::vector<Shape> shapes;
    std::uint32_t seed = 777;
    const auto next = [&] {
        return seed = static_cast<std::uint32_t>(std::uint64_t{seed} * 16807 % 2147483647);
    };
    // Circles draw the angle and length too, so at one frame size the 2,000 circles have the
    // places and colours of the first 2,000 lines. Values inside braces are evaluated from left to
    // right, which fixes the order of the draws.
    for (int i = 0; i < count; ++i) {
        const float angle = static_cast<float>(next() % 6283) / 1000.0f;
        const float length = 8.0f + static_cast<float>(next() % 57);
        // Starts lie anywhere in the frame, edges included, so some lines and circles reach
        // outside it and the painter has to clip them. The colour casts keep the low byte of each
        // draw.
        shapes.push_back({static_cast<float>(next() % static_cast<std::uint32_t>(size.width)),
                          static_cast<float>(next() % static_cast<std::uint32_t>(size.height)),
                          std::cos(angle) * length, std::sin(angle) * length,
                          Color{static_cast<std::uint8_t>(next()), static_cast<std::uint8_t>(next()),
                                static_cast<std::uint8_t>(next()), 255}});
    }
    for (auto _ : state) {
        for (const Shape& shape : shapes) {
            if (circles)
                painter.FillCircle(shape.x + 0.25f, shape.y + 0.5f, 16.0f, shape.color);
            else
                painter.DrawLine(shape.x, shape.y, shape.x + shape.dx, shape.y + shape.dy, shape.color, 2.0f);
        }
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(FrameLabel(size) + (circles ? ", 2,000 circles r=16" : ", 10,000 lines width 2") +
                   (antialias ? ", antialiased" : ", hard edges"));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}
// Hard edges are timed at 800x600 only, to set beside the antialiased runs of the same shapes.
BENCHMARK(BM_Shapes)
    ->ArgNames({"frame", "circles", "aa"})
    ->Args({0, 0, 1})
    ->Args({1, 0, 1})
    ->Args({0, 1, 1})
    ->Args({1, 1, 1})
    ->Args({0, 0, 0})
    ->Args({0, 1, 0})
    ->Unit(benchmark::kMicrosecond);

} // namespace

// Stands outside the unnamed namespace because it defines main, which must be a global function.
// It runs the benchmarks registered above.
BENCHMARK_MAIN();
