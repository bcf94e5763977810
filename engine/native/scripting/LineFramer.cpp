#include "scripting/LineFramer.h"

namespace Vantorel {

void LineFramer::Append(std::string_view bytes)
{
    // Drop what was given out before growing, so the buffer holds at most the
    // pending tail plus the new bytes.
    if (consumed > 0) {
        buffer.erase(0, consumed);
        scanned -= consumed;
        consumed = 0;
    }
    buffer.append(bytes.data(), bytes.size());
}

bool LineFramer::NextLine(std::string_view& line)
{
    for (;;) {
        const std::size_t newline = buffer.find('\n', scanned);
        if (newline == std::string::npos) {
            scanned = buffer.size();
            if (buffer.size() - consumed > kMaxLineLength) {
                // Keep no part of an over-long line; skip on to its line feed.
                buffer.clear();
                consumed = 0;
                scanned = 0;
                discarding = true;
            }
            return false;
        }

        const char* const base = buffer.data();
        const std::size_t start = consumed;
        consumed = newline + 1;
        scanned = consumed;

        std::size_t length = newline - start;
        if (discarding || length > kMaxLineLength) {
            discarding = false;
            continue;
        }
        if (length > 0 && base[start + length - 1] == '\r')
            --length;
        line = std::string_view(base + start, length);
        return true;
    }
}

} // namespace Vantorel
