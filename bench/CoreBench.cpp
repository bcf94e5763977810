// Hot functions of the frame exchange: RECT line handling, line framing of a
// receive buffer, the key list and the FRAME line.
#include "platform/Keyboard.h"
#include "scripting/LineFramer.h"
#include "scripting/Protocol.h"
#include "scripting/RectLine.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace Vantorel;

namespace {

// Lines shaped like a game's: a mix of whole and fractional positions, small
// sizes and colour bytes.
std::vector<std::string> TypicalRectLines(std::size_t count)
{
    std::vector<std::string> lines;
    lines.reserve(count);
    std::uint32_t state = 12345;
    const auto next = [&] { return state = static_cast<std::uint32_t>(std::uint64_t{state} * 16807 % 2147483647); };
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
    std::uint32_t state = 54321;
    const auto next = [&] { return state = static_cast<std::uint32_t>(std::uint64_t{state} * 16807 % 2147483647); };
    for (std::size_t i = 0; i < count; ++i)
        lines.push_back("RECT|" + std::to_string(next() % 800) + "|" + std::to_string(next() % 600) + "|" +
                        std::to_string(4 + next() % 32) + "|" + std::to_string(4 + next() % 32) + "|" +
                        std::to_string(next() % 256) + "|" + std::to_string(next() % 256) + "|" +
                        std::to_string(next() % 256));
    return lines;
}

std::string RectStream(std::size_t bytes)
{
    const auto lines = TypicalRectLines(4096);
    std::string stream;
    stream.reserve(bytes + 64);
    for (std::size_t i = 0; stream.size() < bytes; ++i)
        stream += lines[i % lines.size()] + "\n";
    return stream;
}

void BM_HandleLineRects(benchmark::State& state)
{
    const auto lines = TypicalRectLines(10000);
    ProtocolState protocol;
    protocol.drawList.rects.reserve(lines.size());
    for (auto _ : state) {
        protocol.drawList.rects.clear(); // once per frame of 10,000 rectangles, as Update does
        for (const auto& line : lines)
            HandleLine(protocol, line);
        benchmark::DoNotOptimize(protocol.drawList.rects.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(lines.size()));
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(lines.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_HandleLineRects);

// 10,000 plain-integer lines through each RECT reader: ParseRectLine as the
// engine calls it, then each reader alone (the simple one was the first tried
// before the plain-integer reader came in front of it).
void BM_RectReaders(benchmark::State& state)
{
    const auto lines = PlainRectLines(10000);
    const auto reader = state.range(0);
    std::uint32_t sum = 0;
    for (auto _ : state) {
        for (const auto& line : lines) {
            RectCommand command;
            bool read = false;
            switch (reader) {
            case 0:
                if (const auto parsed = ParseRectLine(line)) {
                    command = *parsed;
                    read = true;
                }
                break;
            case 1: read = RectLine::ReadPlainIntegers(line, command); break;
            case 2: read = RectLine::ReadSimple(line, command); break;
            default:
                if (const auto parsed = RectLine::ReadGeneral(line)) {
                    command = *parsed;
                    read = true;
                }
                break;
            }
            sum += read ? command.color.b : 1000u;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetLabel(reader == 0 ? "ParseRectLine" : reader == 1 ? "plain" : reader == 2 ? "simple" : "general");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(BM_RectReaders)->ArgName("reader")->DenseRange(0, 3);

// HandleLine on the plain lines: what a frame of whole-pixel rectangles costs.
void BM_HandleLinePlainRects(benchmark::State& state)
{
    const auto lines = PlainRectLines(10000);
    ProtocolState protocol;
    protocol.drawList.rects.reserve(lines.size());
    for (auto _ : state) {
        protocol.drawList.rects.clear();
        for (const auto& line : lines)
            HandleLine(protocol, line);
        benchmark::DoNotOptimize(protocol.drawList.rects.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(BM_HandleLinePlainRects);

// The receive buffer filled in reads of the given size (64 KiB as the engine
// reads, 512 bytes as small pipe reads come) and drained line by line.
void BM_LineFraming(benchmark::State& state)
{
    const std::string stream = RectStream(static_cast<std::size_t>(state.range(0)) << 20);
    const auto readSize = static_cast<std::size_t>(state.range(1));
    for (auto _ : state) {
        LineFramer framer;
        std::size_t lines = 0;
        std::string_view line;
        for (std::size_t at = 0; at < stream.size(); at += readSize) {
            framer.Append(std::string_view(stream).substr(at, readSize));
            while (framer.NextLine(line))
                ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_LineFraming)
    ->ArgNames({"MiB", "read"})
    ->Args({1, 64 * 1024})
    ->Args({16, 64 * 1024})
    ->Args({1, 512})
    ->Args({16, 512})
    ->Unit(benchmark::kMillisecond);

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

void BM_FormatFrameLine(benchmark::State& state)
{
    ReleaseAllKeys();
    SetKeyDown(37, true);
    SetKeyDown(65, true);
    float delta = 1.0f / 60.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatFrameLine(delta, FormatPressedKeys()));
        delta += 1e-9f;
    }
    ReleaseAllKeys();
}
BENCHMARK(BM_FormatFrameLine);

} // namespace

BENCHMARK_MAIN();
