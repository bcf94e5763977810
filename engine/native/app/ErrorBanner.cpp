/*
 * Holds one message with its end time and, while it is visible, paints it wrapped on a band along
 * the window's bottom edge, over what the frame has already drawn.
 */
#include "app/ErrorBanner.h"

#include <algorithm>

namespace Vantorel {
namespace {

constexpr float kTextSize = 16.0f;
constexpr float kPadding = 8.0f;
constexpr std::size_t kMaxLines = 6;
constexpr Color kBand{110, 14, 18, 230};
constexpr Color kText{255, 255, 255, 255};
} // namespace

// Replaces the earlier text and time; messages do not queue.
void ErrorBanner::Show(std::string text, Clock::time_point showUntil)
{
    message = std::move(text);
    until = showUntil;
}

void ErrorBanner::Draw(Renderer& renderer, std::int32_t width, std::int32_t height,
                       Clock::time_point now) const
{
    if (!Visible(now) || width <= 0 || height <= 0)
        return;
    // Under 32 pixels of width, the padding would leave less than one text size, even a negative
    // width.
    const float textWidth = std::max(static_cast<float>(width) - 2 * kPadding, kTextSize);
    const std::vector<std::string> lines =
        WrapText(renderer.Font(), message, kTextSize, textWidth, kMaxLines);
    // Two lines give 2 * 16 + 16 = 48 pixels, so in a window 600 high the band starts at 552.
    const float bandHeight = static_cast<float>(lines.size()) * kTextSize + 2 * kPadding;
    const float top = static_cast<float>(height) - bandHeight;
    renderer.DrawRect(0.0f, top, static_cast<float>(width), bandHeight, kBand);
    for (std::size_t i = 0; i < lines.size(); ++i)
        renderer.DrawText(kPadding, top + kPadding + static_cast<float>(i) * kTextSize, kTextSize, kText,
                          lines[i]);
}

} // namespace Vantorel
