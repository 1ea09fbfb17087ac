/*
 * Wires a SpectrumDisplay to a real ReceiveChain built from default Settings and AppState, with
 * recording implementations of the window port and status panels, so tests read back what the
 * display asked the window to do. SetUp sets the chain up at the configured centre and builds the
 * palette before any test draws. flatSpectrum writes the shared spectrum arrays the display reads,
 * and pixel and pixelIs read the waterfall picture it painted.
 */
#pragma once
// A spectrum display on the real receive chain's four decoders, with a
// recording window port and status panels.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "audio/receive_chain.h"
#include "display/display_core.h"
#include "modem/decoder_shared.h"

namespace veltrin::testing {

// Reports a fixed 860 by 30 waterfall and an 860-wide scale, counts repaint requests, and logs
// checked centre items and lamp calls in call order.
struct RecordingPort : DisplayPort {
    int width = 860;
    int height = 30;
    int scalePanelWidth = 860;
    int waterfallRepaints = 0;
    int scaleRepaints = 0;
    std::vector<int> checkedItems;
    std::vector<std::pair<Lamp, int>> lampsShown;

    int waterfallWidth() const override { return width; }
    int waterfallHeight() const override { return height; }
    int scaleWidth() const override { return scalePanelWidth; }
    void waterfallChanged() override { ++waterfallRepaints; }
    void scaleChanged() override { ++scaleRepaints; }
    void checkCentreItem(int hz) override { checkedItems.push_back(hz); }
    void showLamp(Lamp lamp, int index) override { lampsShown.emplace_back(lamp, index); }
};

// Keeps the latest text per panel index and how often each was written, so a test can tell a
// repeated write from none.
struct RecordingPanels : StatusPanels {
    std::map<int, std::string> text;
    std::map<int, int> writes;
    void setPanelText(int index, const std::string& value) override
    {
        text[index] = value;
        ++writes[index];
    }
};

class DisplayTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so settings and state exist before chain, and
    // chain before display takes its decoder pointers; moving display above chain would hand it an
    // unbuilt chain.
    Settings settings;
    AppState state;
    ReceiveChain chain{settings, state};
    DecoderShared shared;
    RecordingPort port;
    RecordingPanels panels;
    int fifoBuffers = 0;
    // The FIFO buffer count is read through fifoBuffers at each call, so a test can change it
    // after construction.
    SpectrumDisplay display{settings, state, shared, chain.decoderPointers(), panels, port,
                            [this] { return fifoBuffers; }};

    void SetUp() override
    {
        // The centre is held in thousandths of a hertz: 1700000 becomes 1700 Hz here.
        chain.sampleChain().setupReceiveChain(settings.centreFreqMilliHz * 0.001);
        display.BuildPalette();
    }

    TIfsk16Decoder& decoder(int index) { return chain.decoder(index); }

    // Every bin at the given magnitude relative to full scale.
    void flatSpectrum(double level)
    {
        for (int b = 0; b < kSpectrumBins; ++b) {
            // 134217728 (2 to the 27th) is full scale: a level of 0.01 puts about 1342177 in each
            // real part, and the zero imaginary part makes that the bin's magnitude.
            shared.SpectrumRe[b] = static_cast<float>(level * 134217728.0);
            shared.SpectrumIm[b] = 0.0f;
        }
    }

    // The palette index of the picture's pixel (column x, row y from the top).
    const std::uint8_t* pixel(int x, int y) const
    {
        const Waterfall& w = display.waterfall();
        // Rows are stride bytes apart and each column takes three bytes, compared in pixelIs
        // against the palette's bgr bytes.
        return w.picture() + static_cast<std::size_t>(y) * w.stride() + 3 * x;
    }
    bool pixelIs(int x, int y, int colour) const
    {
        const std::uint8_t* p = pixel(x, y);
        const std::uint8_t* c = display.palette().bgr(colour);
        return p[0] == c[0] && p[1] == c[1] && p[2] == c[2];
    }
};

}  // namespace veltrin::testing
