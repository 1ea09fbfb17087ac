#pragma once
// The waterfall of the page: the window's own bitmap, palette and geometry
// (display/), drawn from the speed-1 decoder's spectra on the main thread
// and handed every few seconds, with the tuned band marked, to the
// connection threads, which make a PNG of it once per hand-over.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "display/display_geometry.h"
#include "display/palette.h"
#include "display/waterfall.h"

namespace veltrin {

struct DecoderShared;

struct PictureMark {
    double hz;
    Rgb colour;
};

class WaterfallPicture {
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 160;

    // Main thread: one line of the spectrum now in shared.
    void drawLine(const DisplayGeometry& geometry, const DecoderShared& shared, int gain);
    // Main thread: the picture so far, with full-height lines at marks.
    void handOver(const DisplayGeometry& geometry, const std::vector<PictureMark>& marks);
    int linesDrawn() const { return lines_; }

    // Any thread: the latest picture as PNG (a dark one before the first line).
    std::string png();

private:
    // Main thread only.
    WaterfallPalette palette_;
    Waterfall waterfall_;
    int lines_ = 0;

    std::mutex lock_;
    std::vector<std::uint8_t> rgb_;  // kWidth x kHeight, 3 bytes a pixel
    std::uint64_t generation_ = 0;
    std::uint64_t encoded_ = ~std::uint64_t{0};
    std::string png_;
};

}  // namespace veltrin
