#pragma once
// A PNG file of an RGB picture (libpng), for /api/waterfall.png.
#include <cstdint>
#include <string>

namespace veltrin {

// rgb: height rows of width pixels, 3 bytes each, rows stride bytes apart.
// Empty when libpng fails.
std::string encodePng(const std::uint8_t* rgb, int width, int height, int stride);

}  // namespace veltrin
