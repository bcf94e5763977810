#pragma once

#include <SDL.h>

#include <string>

// The X window id of an SDL window, in decimal; empty when it has none.
std::string X11WindowId(SDL_Window* window);

// Puts a letter given by its X keysym name ("eacute") on a key of the
// display's keymap that has none, as a keyboard layout with that letter
// would, and takes it off again when destroyed. xdotool types a letter missing
// from the keymap by mapping a key for a moment, too briefly for a client that
// reads the keymap after the event (as Xlib does) to see it.
class ExtraKey {
  public:
    explicit ExtraKey(const char* keysymName);
    ~ExtraKey();
    ExtraKey(const ExtraKey&) = delete;
    ExtraKey& operator=(const ExtraKey&) = delete;

    // False when the keymap had no free key or the display could not be opened.
    bool Bound() const { return keycode >= 0; }

  private:
    int keycode = -1;
};
