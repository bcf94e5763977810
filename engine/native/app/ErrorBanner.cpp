/*
 * Keeps a short list of timed messages, in order of arrival, and paints the live ones as a band
 * along the window's bottom edge. Showing a known key updates its entry in place. Reading and
 * drawing filter by the time passed in and change nothing, so an expired entry can stay in the
 * list until a new key is added.
 */
#include "app/ErrorBanner.h"

#include <algorithm>

namespace Vantorel {
namespace {

constexpr float kTextSize = 16.0f;
constexpr float kPadding = 8.0f;
constexpr std::size_t kMaxLines = 8;
constexpr Color kBand{110, 14, 18, 230};
constexpr Color kText{255, 255, 255, 255};

} // namespace

void ErrorBanner::Show(std::string message, Clock::time_point until)
{
    // Copied before the move: the text is its own key, so repeating a message extends its entry
    // instead of adding another.
    std::string key = message;
    Show(key, std::move(message), until);
}

void ErrorBanner::Show(std::string_view key, std::string message, Clock::time_point until)
{
    for (Entry& entry : entries) {
        if (entry.key == key) {
            entry.message = std::move(message);
            entry.until = until;
            return;
        }
    }
    // Gone ones make room first, then the oldest.
    const Clock::time_point now = Clock::now();
    // Runs after the key search, so an expired entry shown again comes back at its old place.
    std::erase_if(entries, [now](const Entry& entry) { return entry.until <= now; });
    if (entries.size() >= kMaxMessages)
        entries.erase(entries.begin());
    entries.push_back(Entry{std::string(key), std::move(message), until});
}

void ErrorBanner::Remove(std::string_view key)
{
    std::erase_if(entries, [key](const Entry& entry) { return entry.key == key; });
}

bool ErrorBanner::Visible(Clock::time_point now) const
{
    return std::any_of(entries.begin(), entries.end(),
                       [now](const Entry& entry) { return !entry.message.empty() && now < entry.until; });
}

std::vector<std::string> ErrorBanner::Messages(Clock::time_point now) const
{
    std::vector<std::string> shown;
    for (const Entry& entry : entries) {
        if (!entry.message.empty() && now < entry.until)
            shown.push_back(entry.message);
    }
    return shown;
}

void ErrorBanner::Draw(Renderer& renderer, std::int32_t width, std::int32_t height,
                       Clock::time_point now) const
{
    if (width <= 0 || height <= 0)
        return;
    const std::vector<std::string> messages = Messages(now);
    if (messages.empty())
        return;
    // The floor keeps the wrap width positive in a tiny window: a width of 20 would give 4, so 16
    // is used.
    const float textWidth = std::max(static_cast<float>(width) - 2 * kPadding, kTextSize);
    // The newest messages have the lines first; an older one that no longer
    // fits is left out, and one that is too long on its own ends in "…".
    std::vector<std::vector<std::string>> paragraphs;
    std::size_t lineCount = 0;
    // Stopping at kMaxLines keeps the remaining budget above zero; a newest message of 5 lines
    // leaves 3 for older ones.
    for (auto message = messages.rbegin(); message != messages.rend() && lineCount < kMaxLines; ++message) {
        std::vector<std::string> lines =
            WrapText(renderer.Font(), *message, kTextSize, textWidth, kMaxLines - lineCount);
        if (lines.empty())
            continue;
        lineCount += lines.size();
        paragraphs.push_back(std::move(lines));
    }
    // Three lines give 3 * 16 + 2 * 8 = 64 pixels.
    const float bandHeight = static_cast<float>(lineCount) * kTextSize + 2 * kPadding;
    const float top = static_cast<float>(height) - bandHeight;
    renderer.DrawRect(0.0f, top, static_cast<float>(width), bandHeight, kBand);
    float y = top + kPadding;
    // Paragraphs were gathered newest first; walking them backwards puts the newest at the bottom.
    for (auto paragraph = paragraphs.rbegin(); paragraph != paragraphs.rend(); ++paragraph) {
        for (const std::string& line : *paragraph) {
            renderer.DrawText(kPadding, y, kTextSize, kText, line);
            y += kTextSize;
        }
    }
}

} // namespace Vantorel
