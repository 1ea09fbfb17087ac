/*
 * Keeps a waterfall that the main thread draws and serves it as PNG to other threads. drawLine
 * scrolls or resets the bitmap and draws one spectrum line. handOver copies it to RGB with its
 * marks and publishes it under the lock with a new generation. png encodes a generation once and
 * reuses the result until the next hand-over.
 */
#include "web/waterfall_picture.h"

#include <cstring>

#include "web/png_writer.h"

namespace veltrin {

void WaterfallPicture::drawLine(const DisplayGeometry& geometry, const DecoderShared& shared, int gain)
{
    if (!palette_.built())
        palette_.build();
    // A change of size or zoom restarts the picture at the new scale instead of scrolling it.
    if (waterfall_.sizeDiffers(kWidth, kHeight, geometry.zoom))
        waterfall_.reset(kWidth, kHeight, geometry.zoom, palette_);
    else
        waterfall_.advanceRow();
    waterfall_.drawLine(geometry, shared, gain, palette_);
    ++lines_;
}

void WaterfallPicture::handOver(const DisplayGeometry& geometry, const std::vector<PictureMark>& marks)
{
    if (waterfall_.empty())
        return;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
    const std::uint8_t* top = waterfall_.picture();
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* from = top + static_cast<std::ptrdiff_t>(y) * waterfall_.stride();
        std::uint8_t* to = rgb.data() + static_cast<std::size_t>(y) * kWidth * 3;
        for (int x = 0; x < kWidth; ++x) {  // the bitmap is blue, green, red
            to[3 * x] = from[3 * x + 2];
            to[3 * x + 1] = from[3 * x + 1];
            to[3 * x + 2] = from[3 * x];
        }
    }
    for (const PictureMark& m : marks) {
        const int x = geometry.columnOf(m.hz);
        // Marks whose frequency falls outside the picture are skipped.
        if (x < 0 || x >= kWidth)
            continue;
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * kWidth + x) * 3;
            p[0] = m.colour.red;
            p[1] = m.colour.green;
            p[2] = m.colour.blue;
        }
    }
    std::lock_guard<std::mutex> hold(lock_);
    rgb_ = std::move(rgb);
    ++generation_;
}

std::string WaterfallPicture::png()
{
    std::vector<std::uint8_t> rgb;
    std::uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // A cached PNG of the current generation is returned without encoding again.
        if (encoded_ == generation_ && !png_.empty())
            return png_;
        rgb = rgb_;
        generation = generation_;
    }
    // Encoded outside the lock: the main thread's hand-over never waits for it.
    if (rgb.empty())
        rgb.assign(static_cast<std::size_t>(kWidth) * kHeight * 3, 0);
    std::string png = encodePng(rgb.data(), kWidth, kHeight, kWidth * 3);
    std::lock_guard<std::mutex> hold(lock_);
    // encoded_ starts at all ones, meaning nothing has been encoded yet; after that, an older
    // generation that finishes late never replaces a newer cached PNG.
    if (generation >= encoded_ || encoded_ == ~std::uint64_t{0}) {
        png_ = png;
        encoded_ = generation;
    }
    return png;
}

}  // namespace veltrin
