/*
 * Decodes a recorded file through a receive chain built for that one call instead of the live
 * station. applyRecordingOptions copies a recording's options into Settings; decode then builds a
 * Station on the heap with its own AppState, links its decoders to a presenter over the outlets
 * given to setOutlets, sets up the sample chain at the centre frequency and hands reader, chain
 * and state to decodeWaveFile. The Station and presenter are discarded when decode returns.
 */
#include "audio/recording_decoder.h"

#include <cmath>
#include <memory>

#include "audio/receive_chain.h"
#include "audio/wave_read.h"
#include "config/app_state.h"
#include "config/settings.h"
#include "messages/decoder_presenter.h"

namespace veltrin {

namespace {

// Everything one file runs through; large (the decoders hold their FFT
// buffers), so it lives on the heap.
struct Station {
    // receive is given the member state, which is declared first and so is already built at this
    // point.
    Station(Settings& settings, const DecoderLinks& links) : receive(settings, state)
    {
        receive.setupFirstDecimator();
        receive.setDecoderLinks(links);
    }

    AppState state;
    ReceiveChain receive;
    TWaveRead reader;
};

}  // namespace

void applyRecordingOptions(const RecordingOptions& options, Settings& settings)
{
    settings.SamplingFreq = options.samplingFreq;
    // The decimated rate is a quarter of the sampling rate: 48000 Hz gives 12000 Hz.
    settings.decimatedRate = options.samplingFreq * 0.25;
    settings.inverseManipulation = options.inverse ? 1 : 0;
    settings.enhancedDecoder = options.enhanced ? 1 : 0;
    settings.EnableX1Rx = options.enabled[0] ? 1 : 0;
    settings.EnableX4Rx = options.enabled[1] ? 1 : 0;
    settings.EnableX16Rx = options.enabled[2] ? 1 : 0;
    settings.EnableX32Rx = options.enabled[3] ? 1 : 0;
    // Stored in millihertz, rounded half away from zero: 1710.9375 Hz becomes 1710938.
    settings.centreFreqMilliHz = static_cast<int>(std::lround(options.centreHz * 1000.0));
}

RecordingDecoder::RecordingDecoder(Settings& settings) : settings_(settings) {}

void RecordingDecoder::setOutlets(MessageSink* sink, RxTextSink* rx, StatusPanels* panels)
{
    sink_ = sink;
    rx_ = rx;
    panels_ = panels;
}

FileDecodeResult RecordingDecoder::decode(const std::string& path, const FileDecodeHooks& hooks)
{
    // The presenter must outlive the decode, since the decoders report to it through links.
    DecoderPresenter presenter(rx_, panels_);
    DecoderLinks links;
    links.observer = &presenter;
    links.sink = sink_;
    auto station = std::make_unique<Station>(settings_, links);
    SampleChain& chain = station->receive.sampleChain();
    // Millihertz back to hertz for the decoders' setup.
    chain.setupReceiveChain(settings_.centreFreqMilliHz * 0.001);
    return decodeWaveFile(path, station->reader, chain, station->state, hooks);
}

}  // namespace veltrin
