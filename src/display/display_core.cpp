/*
 * Turns each spectrum handed over in DecoderShared into one waterfall line, the marker lines and
 * the scale ticks that the widgets paint. Tuning is passed on to the Tuning member.
 * OnSpectrumReady is the entry point: it decides whether to draw, then clears spectrumPending to
 * free the hand-over. DrawWaterfall rebuilds the waterfall and scale after a full-redraw request
 * or a change of size or zoom, and otherwise only advances a row. It then draws the line, places
 * the markers, and refreshes panel 2 through Tuning.
 */
#include "display/display_core.h"

#include <algorithm>

#include "config/app_state.h"
#include "config/settings.h"
#include "modem/decoder_shared.h"
#include "modem/ifsk16_decoder.h"
#include "platform/ui_ports.h"

namespace veltrin {

SpectrumDisplay::SpectrumDisplay(Settings& settings, AppState& state, DecoderShared& shared,
                                 std::array<TIfsk16Decoder*, 4> decoders, StatusPanels& panels,
                                 DisplayPort& port, std::function<int()> fifoCount)
    : settings_(settings),
      state_(state),
      shared_(shared),
      decoders_(decoders),
      port_(port),
      fifoCount_(std::move(fifoCount)),
      tuning_(settings, state, decoders, panels, port)
{
}

void SpectrumDisplay::BuildPalette()
{
    if (!palette_.built())
        palette_.build();
}

void SpectrumDisplay::OnSpectrumReady()
{
    if (shared_.spectrumPending == 0)
        return;
    // Backlog counts only for live audio: with 7 buffers waiting a line is dropped, but input from
    // a file is never dropped this way. With no fifoCount the display is never behind.
    const bool behind = fifoCount_ && fifoCount_() >= kSpectrumBacklogBuffers && !state_.blockFromFile;
    if (!behind && !state_.fastDecoding)
        DrawWaterfall();
    // Cleared whether or not the line was drawn.
    shared_.spectrumPending = 0;
}

void SpectrumDisplay::DrawWaterfall()
{
    // drawing_ keeps a call made while a line is in progress from starting a second line.
    if (state_.displayHoldTicks != 0 || drawing_)
        return;
    drawing_ = true;
    BuildPalette();  // a line before the start-up's BuildPalette still has its colours
    // A negative widget size counts as 0.
    const int w = std::max(port_.waterfallWidth(), 0);
    const int h = std::max(port_.waterfallHeight(), 0);
    const int zoom = validZoom(settings_.zoom);
    const DisplayGeometry geometry = DisplayGeometry::of(w, settings_.displayCentre, zoom);
    // The flag is cleared here, so one request gives one rebuild.
    if (state_.fullRedraw || waterfall_.sizeDiffers(w, h, zoom)) {
        state_.fullRedraw = false;
        waterfall_.reset(w, h, zoom, palette_);
        DrawScale();
    } else {
        waterfall_.advanceRow();
    }
    waterfall_.drawLine(geometry, shared_, validWaterfallGain(settings_.waterfallGain), palette_);
    placeMarkers(geometry, h);
    ++linesDrawn_;
    port_.waterfallChanged();
    tuning_.showTunedFrequency();
    drawing_ = false;
}

void SpectrumDisplay::DrawScale()
{
    scale_ = scaleTicks(geometry(), port_.scaleWidth());
    port_.scaleChanged();
}

void SpectrumDisplay::placeMarkers(const DisplayGeometry& geometry, int height)
{
    markers_.clear();
    auto add = [&](double hz, int top, const Rgb& colour) {
        const int x = geometry.columnOf(hz);
        // Frequencies that fall outside the visible columns get no marker.
        if (x >= 0 && x < geometry.width)
            markers_.push_back({x, top, height - 1, colour});
    };
    for (int i = 0; i < 4; ++i) {
        if (const TIfsk16Decoder* d = decoders_[static_cast<std::size_t>(i)]) {
            // Decoders 0 and 1 (speeds 1 and 4) get the yellow band markers, the others light
            // grey. The band lines span the full height.
            const Rgb& colour = i < 2 ? kBandMarkerColour : kMarkerColour;
            add(d->bandLo(), 0, colour);
            add(d->bandHi(), 0, colour);
        }
    }
    for (const TIfsk16Decoder* d : decoders_) {
        if (d) {
            // Search markers cover the lowest third: at height 300 they run from row 200 to row
            // 299.
            add(d->searchLo(), height - height / 3, kMarkerColour);
            add(d->searchHi(), height - height / 3, kMarkerColour);
        }
    }
}

void SpectrumDisplay::UpdateLamps()
{
    lamps_.update(shared_.StatusMasks, port_);
}

}  // namespace veltrin
