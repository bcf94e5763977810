#pragma once

// The reference scene of the frame benchmark: N rectangles placed by a
// Park-Miller generator (seed 12345) at x < 720, y < 560, 4 to 35 pixels wide
// and high, each with its own colour; frame k shifts the whole scene by
// (k mod 40) pixels right and down. bench/frames/love/main.lua builds the same.
//
// The text scene: N lines from the same generator (seed 12345), each at
// x < 720, y < 560, size 16 to 24, its own colour, and 20 printable ASCII
// characters; shifted like the rectangles.
//
// The sprite scene: image 2, an 800x600 background, drawn whole at (0, 0),
// then N sprites of image 1, a 256x256 sheet of 8 x 8 cells of 32x32, each a
// cell (generator value mod 64) at x < 768, y < 568 from the same generator
// (seed 12345), drawn 32x32; the sprites shifted like the rectangles.
// bench/frames/run.py writes both images.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace VantorelBench {

struct SceneRect {
    int x, y, width, height;
    std::uint8_t r, g, b;
};

class ParkMiller {
  public:
    explicit ParkMiller(std::uint32_t seed) : state(seed) {}
    std::uint32_t Next()
    {
        state = static_cast<std::uint32_t>((std::uint64_t{state} * 16807u) % 2147483647u);
        return state;
    }

  private:
    std::uint32_t state;
};

inline std::vector<SceneRect> MakeScene(int count)
{
    std::vector<SceneRect> scene;
    ParkMiller random(12345);
    for (int i = 0; i < count; ++i) {
        SceneRect rect{};
        rect.x = static_cast<int>(random.Next() % 720);
        rect.y = static_cast<int>(random.Next() % 560);
        rect.width = 4 + static_cast<int>(random.Next() % 32);
        rect.height = 4 + static_cast<int>(random.Next() % 32);
        rect.r = static_cast<std::uint8_t>(random.Next() % 256);
        rect.g = static_cast<std::uint8_t>(random.Next() % 256);
        rect.b = static_cast<std::uint8_t>(random.Next() % 256);
        scene.push_back(rect);
    }
    return scene;
}

struct SceneText {
    int x, y, size;
    std::uint8_t r, g, b;
    std::string text;
};

inline std::vector<SceneText> MakeTextScene(int count)
{
    std::vector<SceneText> scene;
    ParkMiller random(12345);
    for (int i = 0; i < count; ++i) {
        SceneText line{};
        line.x = static_cast<int>(random.Next() % 720);
        line.y = static_cast<int>(random.Next() % 560);
        line.size = 16 + static_cast<int>(random.Next() % 9);
        line.r = static_cast<std::uint8_t>(random.Next() % 256);
        line.g = static_cast<std::uint8_t>(random.Next() % 256);
        line.b = static_cast<std::uint8_t>(random.Next() % 256);
        for (int j = 0; j < 20; ++j)
            line.text += static_cast<char>(0x20 + random.Next() % 95);
        scene.push_back(line);
    }
    return scene;
}

inline int SceneShift(long frame)
{
    return static_cast<int>(frame % 40);
}

// The scene of one frame as RECT lines.
inline void AppendSceneLines(const std::vector<SceneRect>& scene, long frame, std::string& out)
{
    const int shift = SceneShift(frame);
    char line[96];
    for (const SceneRect& rect : scene) {
        const int length =
            std::snprintf(line, sizeof line, "RECT|%d|%d|%d|%d|%u|%u|%u\n", rect.x + shift, rect.y + shift,
                          rect.width, rect.height, unsigned{rect.r}, unsigned{rect.g}, unsigned{rect.b});
        out.append(line, static_cast<std::size_t>(length));
    }
}

struct SceneSprite {
    int x, y, cell;
};

inline std::vector<SceneSprite> MakeSpriteScene(int count)
{
    std::vector<SceneSprite> scene;
    ParkMiller random(12345);
    for (int i = 0; i < count; ++i) {
        SceneSprite sprite{};
        sprite.x = static_cast<int>(random.Next() % 768);
        sprite.y = static_cast<int>(random.Next() % 568);
        sprite.cell = static_cast<int>(random.Next() % 64);
        scene.push_back(sprite);
    }
    return scene;
}

// The sprite scene of one frame as SPRITE lines, the background first.
inline void AppendSpriteSceneLines(const std::vector<SceneSprite>& scene, long frame, std::string& out)
{
    const int shift = SceneShift(frame);
    out += "SPRITE|2|0|0|800|600|0|0|800|600|255|255|255|255\n";
    char line[128];
    for (const SceneSprite& sprite : scene) {
        const int length =
            std::snprintf(line, sizeof line, "SPRITE|1|%d|%d|32|32|%d|%d|32|32|255|255|255|255\n",
                          sprite.cell % 8 * 32, sprite.cell / 8 * 32, sprite.x + shift, sprite.y + shift);
        out.append(line, static_cast<std::size_t>(length));
    }
}

} // namespace VantorelBench
