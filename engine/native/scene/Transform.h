#pragma once

namespace Vantorel {

// Five values with fixed defaults; nothing in the engine reads them yet, so
// they carry no meaning beyond their order: position (x, y), scale (x, y),
// rotation.
struct Transform {
    float x = 0.0f;
    float y = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotation = 0.0f;
};

} // namespace Vantorel
