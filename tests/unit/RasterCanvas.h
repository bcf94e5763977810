#pragma once

// A small buffer of 32-bit pixels for the raster tests, and the colours of
// its bytes.
#include "render/raster/Paint.h"

#include <cstdint>
#include <vector>

struct RasterCanvas {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    RasterCanvas(int w, int h, std::uint32_t fill = 0xFF000000u)
        : width(w), height(h), pixels(static_cast<std::size_t>(w * h), fill)
    {
    }
    Vantorel::Raster::Surface
    Surface(Vantorel::Raster::ChannelOrder order = Vantorel::Raster::ChannelOrder::Xrgb)
    {
        return Vantorel::Raster::MakeSurface(reinterpret_cast<std::uint8_t*>(pixels.data()), width * 4, width,
                                             height, order);
    }
    std::uint32_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// The low byte: with white painted over black, the coverage the pixel got.
inline int Blue(std::uint32_t pixel)
{
    return static_cast<int>(pixel & 0xFFu);
}
