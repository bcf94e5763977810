// Line framing and line handling on any bytes, cut into pieces at points the
// input itself chooses, as reads from a pipe cut them.
#include "scripting/LineFramer.h"
#include "scripting/Protocol.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <streambuf>
#include <string_view>

namespace {

// Log lines are produced but not wanted on the terminal.
struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static NullBuffer sink;
    static const bool silenced = [] {
        std::cout.rdbuf(&sink);
        std::cerr.rdbuf(&sink);
        return true;
    }();
    (void)silenced;

    if (size < 2)
        return 0;
    // The first two bytes pick the piece size, so splits vary with the input.
    const std::size_t piece = 1 + ((std::size_t{data[0]} << 8) | data[1]) % 4096;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

    Vantorel::LineFramer framer;
    Vantorel::ProtocolState state;
    // Half the inputs meet an engine that offered the second level.
    if ((data[1] & 1) != 0)
        state.offered = Vantorel::kEngineFeatures;
    std::size_t handledBytes = 0;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        framer.Append(bytes.substr(at, piece));
        std::string_view line;
        while (framer.NextLine(line)) {
            if (line.find('\n') != std::string_view::npos)
                __builtin_trap();
            handledBytes += line.size();
            Vantorel::HandleLine(state, line);
        }
    }
    if (handledBytes > bytes.size() || state.drawList.rects.size() > bytes.size() / 16 + 1)
        __builtin_trap();
    // Only what was offered can be agreed, and QUIT counts only once agreed.
    if ((state.agreed & ~state.offered) != 0 || (state.quitRequested && !state.Agreed(Vantorel::Feature::Quit)))
        __builtin_trap();
    // Every text kept is within its limits, and lays out and wraps without fault.
    const Vantorel::DrawList& list = state.drawList;
    if (list.texts.size() > Vantorel::kMaxFrameTexts || list.text.size() > Vantorel::kMaxFrameTextBytes)
        __builtin_trap();
    static const Vantorel::FontAdvances font = [] {
        Vantorel::FontAdvances table;
        for (char32_t c = 0x20; c < 0x3000; c += 3)
            table.Set(c, static_cast<std::uint16_t>(c % 1500));
        return table;
    }();
    for (const Vantorel::TextCommand& text : list.texts) {
        const std::string_view line = list.TextOf(text);
        if (line.size() > Vantorel::kMaxTextBytes || !(text.size >= 0.0f && text.size <= Vantorel::kMaxTextSize))
            __builtin_trap();
        const float width = Vantorel::TextWidth(Vantorel::AdvanceSum(font, line), text.size);
        float last = -1.0f;
        Vantorel::LayOutLine(font, line, 0.0f, text.size, [&](char32_t, float x) {
            // Pen positions never go back and never pass the line's width.
            if (x < last || x > width)
                __builtin_trap();
            last = x;
        });
        for (const std::string& wrapped : Vantorel::WrapText(font, line, 16.0f, 100.0f, 4))
            if (wrapped.empty())
                __builtin_trap();
    }
    (void)Vantorel::FormatFrameLine(state.drawList.rects.empty() ? 0.0f : state.drawList.rects.back().x, "37,65");
    return 0;
}
