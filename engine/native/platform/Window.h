#pragma once

#include <cstdint>
#include <string>

namespace Vantorel {

// The game's one top-level window. The backend records key presses in the key
// table (input/Keyboard.h), the mouse and typed text in input/Mouse.h,
// its current client size, and close requests in the window's close flag.
class Window {
  public:
    Window() = default;
    // Destroys the window if Create made one.
    ~Window();

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens a visible window whose client area is width x height pixels, with
    // the UTF-8 title. False with the reason in error, the line to log.
    bool Create(std::int32_t width, std::int32_t height, const std::string& title, std::string& error);

    // Handles every pending window event without waiting. True while no close
    // was requested, false from the first close request on. The window stays
    // on screen after a close request, until the Window is destroyed.
    bool PumpMessages();

    // The backend's window object, for the Renderer of the same backend; null
    // before a successful Create.
    void* Handle() const { return handle; }

    std::int32_t Width() const { return width; }
    std::int32_t Height() const { return height; }

    // The client area's size now (it follows resizes; updated by PumpMessages).
    std::int32_t ClientWidth() const { return clientWidth; }
    std::int32_t ClientHeight() const { return clientHeight; }

    // Changes the title (UTF-8). Does nothing before Create.
    void SetTitle(const std::string& title);

  private:
    void* handle = nullptr;
    std::int32_t width = 0; // the requested client size, as given to Create
    std::int32_t height = 0;
    std::int32_t clientWidth = 0;
    std::int32_t clientHeight = 0;
    bool closeRequested = false;
};

} // namespace Vantorel
