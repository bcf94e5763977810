#pragma once

#include "platform/Renderer.h"
#include "text/TextLayout.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Vantorel {

// What went wrong, shown over the game: a dark band along the bottom of the
// window with the messages wrapped to its width, one paragraph each, so a game
// developer sees the error where they are looking, not only in the terminal.
class ErrorBanner {
  public:
    using Clock = std::chrono::steady_clock;

    // At most this many messages are shown; a newer one pushes out the oldest.
    static constexpr std::size_t kMaxMessages = 4;

    // Shows the message until the time (Clock::time_point::max(): for good),
    // below those already shown; a message already shown only gets the new time.
    void Show(std::string message, Clock::time_point until);
    // The same, for a message that changes while it stands (a count of
    // seconds): a newer text under the same key replaces the older in place.
    void Show(std::string_view key, std::string message, Clock::time_point until);
    // Takes the key's message off at once.
    void Remove(std::string_view key);
    // Takes every message off.
    void Clear() { entries.clear(); }
    bool Visible(Clock::time_point now) const;
    // The texts shown at the time, oldest first.
    std::vector<std::string> Messages(Clock::time_point now) const;

    // Draws the band into a client area of the size, over what is there.
    void Draw(Renderer& renderer, std::int32_t width, std::int32_t height, Clock::time_point now) const;

  private:
    struct Entry {
        std::string key;
        std::string message;
        Clock::time_point until;
    };
    std::vector<Entry> entries;
};

} // namespace Vantorel
