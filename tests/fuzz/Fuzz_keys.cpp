// The key table against a model of it: the input is a run of events (down,
// up, auto-repeat, focus lost, a frame), and at each frame the FRAME keys and
// the key counts must be the model's, within the KEYS line's bound.
#include "input/Keyboard.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Model {
    std::array<bool, 256> down{};
    std::array<bool, 256> pressed{};
    std::array<unsigned, 256> presses{};
    std::array<unsigned, 256> repeats{};

    void Down(unsigned key)
    {
        if (!down[key])
            ++presses[key];
        down[key] = true;
        pressed[key] = true;
    }

    std::string FrameKeys()
    {
        std::string text;
        for (unsigned key = 0; key < 256; ++key) {
            if (down[key] || pressed[key])
                text += (text.empty() ? "" : ",") + std::to_string(key);
        }
        pressed.fill(false);
        return text;
    }

    std::string Counts()
    {
        std::string text;
        for (unsigned key = 0; key < 256; ++key) {
            if (presses[key] == 0 && repeats[key] == 0)
                continue;
            const auto capped = [](unsigned n) { return std::to_string(n < 255 ? n : 255); };
            text += (text.empty() ? "" : ",") + std::to_string(key) + ":" + capped(presses[key]) + ":" +
                    capped(repeats[key]);
        }
        presses.fill(0);
        repeats.fill(0);
        return text;
    }
};

void Frame(Model& model)
{
    const std::string counts = Vantorel::TakeKeyCounts();
    // The entries of the longest KEYS line, "KEYS|" aside.
    if (counts != model.Counts() || counts.size() > 2961 || Vantorel::TakeFrameKeys() != model.FrameKeys())
        std::abort();
}

// One event on key: 0-1 down, 2-3 up, 4-5 auto-repeat, 6 focus lost, 7 a frame.
void Apply(unsigned event, unsigned key, Model& model)
{
    switch (event) {
    case 0:
    case 1:
        Vantorel::SetKeyDown(key, true);
        model.Down(key);
        break;
    case 2:
    case 3:
        Vantorel::SetKeyDown(key, false);
        model.down[key] = false;
        break;
    case 4:
    case 5:
        Vantorel::RepeatKey(key);
        if (model.down[key])
            ++model.repeats[key];
        model.Down(key);
        break;
    case 6:
        Vantorel::ReleaseAllKeys();
        model.down.fill(false);
        break;
    default:
        Frame(model);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A fresh table for each input.
    Vantorel::ReleaseAllKeys();
    Vantorel::TakeFrameKeys();
    Vantorel::TakeKeyCounts();
    Model model;
    std::size_t i = 0;
    while (i < size) {
        // Byte: the event in the top three bits, a key of 0-7 in the low ones, so
        // that one key sees many events; 0xDF instead takes the key from the
        // next byte (any code) and the event from the one after.
        unsigned event = data[i] >> 5u;
        unsigned key = data[i] & 7u;
        if (data[i] == 0xDF) {
            if (size - i < 3)
                break;
            key = data[i + 1];
            event = data[i + 2] >> 5u;
            i += 3;
        } else {
            ++i;
        }
        Apply(event, key, model);
    }
    Frame(model);
    return 0;
}
