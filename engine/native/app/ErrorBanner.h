#pragma once

#include "platform/Renderer.h"
#include "platform/Text.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Vantorel {

// What went wrong, shown over the game: a dark band along the bottom of the
// window with the message wrapped to its width, so a game developer sees the
// error where they are looking, not only in the terminal.
class ErrorBanner {
  public:
    using Clock = std::chrono::steady_clock;

    // Shows the message until the time (Clock::time_point::max(): for good).
    void Show(std::string message, Clock::time_point until);
    void Hide() { message.clear(); }
    bool Visible(Clock::time_point now) const { return !message.empty() && now < until; }

    // Draws the band into a client area of the size, over what is there.
    void Draw(Renderer& renderer, std::int32_t width, std::int32_t height, Clock::time_point now) const;

  private:
    std::string message;
    Clock::time_point until{};
};

} // namespace Vantorel
