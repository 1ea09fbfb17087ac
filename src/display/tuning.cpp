/*
 * Keeps the tuned centre frequency. TuneTo stores it in settings in thousandths of a hertz,
 * retunes the four decoders, and updates panel 1 and panel 2. StepTune and Ctrl-drags go through
 * withinLimits, so that the speed-4 decoder's search band stays within 100 to 3800 Hz. Panel 2
 * shows the middle of the speed-1 band and is rewritten only when that value changes.
 */
#include "display/tuning.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "config/app_state.h"
#include "modem/ifsk16_decoder.h"

namespace veltrin {

namespace {

// Decoders 2 and 3 (speeds 16 and 32) always get this centre, whatever hz is.
constexpr double kFastCentreHz = 1710.9375;
constexpr double kLowestHz = 100.0;
constexpr double kHighestHz = 3800.0;

bool isMenuValue(int hz)
{
    // 1700 is a menu value; 1750 and 3000 are not.
    return hz >= 500 && hz <= 2500 && hz % 100 == 0;
}

}  // namespace

Tuning::Tuning(Settings& settings, AppState& state, std::array<TIfsk16Decoder*, 4> decoders,
               StatusPanels& panels, DisplayPort& port)
    : settings_(settings), state_(state), decoders_(decoders), panels_(panels), port_(port)
{
}

void Tuning::TuneTo(int hz)
{
    // Any multiple of 100 forces a full redraw, including values outside the menu such as 3000.
    if (hz % 100 == 0)
        state_.fullRedraw = true;
    if (isMenuValue(hz)) {
        port_.checkCentreItem(hz);
        // displayCentre changes only for menu values. Tuning to 1750 keeps it at 1700, so the
        // display centre and panel 1 stay at 1700 Hz.
        settings_.displayCentre = hz;
    }
    // A frequency from a damaged settings file must not overflow the
    // thousandths.
    const long long milli = static_cast<long long>(hz) * 1000;
    settings_.centreFreqMilliHz = static_cast<int>(std::clamp<long long>(milli, INT_MIN, INT_MAX));
    for (int i = 0; i < 4; ++i) {
        if (decoders_[static_cast<std::size_t>(i)])
            decoders_[static_cast<std::size_t>(i)]->SetCenterFreq(i < 2 ? static_cast<double>(hz) : kFastCentreHz);
    }
    panels_.setPanelText(1, std::to_string(settings_.displayCentre) + " Hz");
    showTunedFrequency();
}

long long Tuning::tunedHz() const
{
    // Rounds to the nearest hertz: 1700499 gives 1700 and 1700500 gives 1701.
    return (static_cast<long long>(settings_.centreFreqMilliHz) + 500) / 1000;
}

bool Tuning::withinLimits(double f) const
{
    const TIfsk16Decoder* speed4 = decoders_[1];
    // Half the width of the speed-4 search band. With a band of 1500 to 1900, h is 200 and f =
    // 1700 passes, because 1500 >= 100 and 1900 <= 3800. With no speed-4 decoder, h is 0.
    const double h = speed4 ? (speed4->searchHi() - speed4->searchLo()) / 2.0 : 0.0;
    return f - h >= kLowestHz && f + h <= kHighestHz;
}

void Tuning::StepTune(int step)
{
    const long long f = tunedHz() + step;
    if (withinLimits(static_cast<double>(f)))
        TuneTo(static_cast<int>(f));
}

DisplayGeometry Tuning::geometry() const
{
    return DisplayGeometry::of(port_.waterfallWidth(), settings_.displayCentre, settings_.zoom);
}

void Tuning::FFTBoxMouseDown(int x, bool ctrl, bool leftButton)
{
    // Only a Ctrl-click starts tuning, and it acts as the first move.
    if (ctrl)
        FFTBoxMouseMove(x, ctrl, leftButton);
}

void Tuning::FFTBoxMouseMove(int x, bool ctrl, bool leftButton)
{
    if (!ctrl || !leftButton || state_.fastDecoding)
        return;
    // DrawWaterfall draws nothing while displayHoldTicks is nonzero, so clearing it lets the drag
    // show at once.
    state_.displayHoldTicks = 0;
    const double f = geometry().frequencyAt(x);
    if (withinLimits(f))
        TuneTo(static_cast<int>(std::floor(f + 0.5)));
}

void Tuning::showTunedFrequency()
{
    const TIfsk16Decoder* speed1 = decoders_[0];
    if (!speed1)
        return;
    // (lo + hi) × 500 is the band's middle in thousandths: 1500 and 1900 give 1700000.
    const double m = std::floor((speed1->bandLo() + speed1->bandHi()) * 500.0 + 0.5);
    // Skips values that could not be converted to long long.
    if (!std::isfinite(m) || std::fabs(m) > 1e15)
        return;
    const auto milli = static_cast<long long>(m);
    if (panel2Shown_ && milli == panel2Milli_)
        return;
    panel2Shown_ = true;
    panel2Milli_ = milli;
    panels_.setPanelText(2, tunedFrequencyText(milli));
}

std::string tunedFrequencyText(long long milliHz)
{
    // Rounds half away from zero: 1700500 gives 1701 and -1500 gives -2. Anything from -499 to 499
    // rounds to 0, which shows as " Hz" alone.
    const long long whole = milliHz >= 0 ? (milliHz + 500) / 1000 : -((-milliHz + 500) / 1000);
    return (whole == 0 ? std::string() : std::to_string(whole)) + " Hz";
}

}  // namespace veltrin
