/*
 * Encodes an RGB buffer as a PNG held in memory. writePng points libpng's output at a std::string
 * through appendBytes, writes the header and then each row, and returns false on a libpng error.
 * encodePng checks its arguments first and gives an empty string both for bad input and for
 * failure.
 */
#include "web/png_writer.h"

#include <csetjmp>

#include <png.h>

namespace veltrin {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    // Each chunk libpng emits is appended, so out ends up holding the whole file in order.
    out->append(reinterpret_cast<const char*>(data), length);
}

void noFlush(png_structp) {}

// Only plain locals here: libpng reports errors by longjmp.
bool writePng(std::string* out, const std::uint8_t* rgb, int width, int height, int stride)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // A libpng error jumps back here and frees what was created; the jump target is set before any
    // call that writes.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, out, &appendBytes, &noFlush);
    // The picture changes every few seconds: speed matters more than size.
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb + static_cast<std::ptrdiff_t>(y) * stride));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string encodePng(const std::uint8_t* rgb, int width, int height, int stride)
{
    std::string out;
    if (width <= 0 || height <= 0 || !rgb || !writePng(&out, rgb, width, height, stride))
        return {};
    return out;
}

}  // namespace veltrin
