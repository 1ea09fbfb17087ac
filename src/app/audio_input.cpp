/*
 * Opens one audio input per run: the sound card through capture_, a WAV recording that the file
 * path accepts (decoded later by playRecording() once the posted WM_PLAY_RECORDING arrives), or a
 * live source from makeAudioSource() that fills the receive chain's FIFO. open() first closes
 * whatever was open and gives back any sampling rate a live source took. finished() and failure()
 * then report on whichever of the three is in use, checking the stored failure text first.
 */
#include "app/audio_input.h"

#include <array>

#include "app/station.h"
#include "audio/file_decoding.h"
#include "audio/wave_read.h"

namespace veltrin {

namespace {

// Whether the file path ("Decode From File") takes this recording.
bool decodableAsFile(const std::string& path)
{
    TWaveRead reader;
    // A file that does not open is simply not decodable; Close() is reached only after a
    // successful Open().
    if (reader.Open(path) != kWaveReadOk)
        return false;
    const bool decodable = checkWaveFormat(reader) == FileDecodeResult::Finished;
    reader.Close();
    return decodable;
}

}  // namespace

AudioInput::AudioInput(Station& station)
    : station_(station),
      capture_(station.receiveChain().fifo(), station.ports(), station.ports(), station.settings(), station.state())
{
}

AudioInput::~AudioInput()
{
    close();
}

void AudioInput::fail(const std::string& text)
{
    failure_ = text;
    station_.ports().showMessage(text, kErrorCaption);
}

void AudioInput::useRate(double rate)
{
    Settings& settings = station_.settings();
    settings.SamplingFreq = rate;
    // The decimated rate is a quarter of the sampling rate, e.g. 48000 Hz gives 12000 Hz; the
    // chain is then rebuilt at the current centre, converted from millihertz to hertz.
    settings.decimatedRate = settings.SamplingFreq * 0.25;
    station_.sampleChain().setupReceiveChain(settings.centreFreqMilliHz * 0.001);
}

void AudioInput::open(const std::string& specText, int deviceId)
{
    close();
    // The rate a previous live source imposed is restored before anything new opens, so it never
    // carries over to the next input.
    if (rateTaken_) {
        rateTaken_ = false;
        useRate(savedRate_);
    }
    recording_.clear();
    recordingDone_ = false;
    failure_.clear();
    AudioSourceSpec spec;
    const std::string error = parseAudioSourceSpec(specText, spec);
    if (!error.empty()) {
        fail(error);
        return;
    }
    Settings& settings = station_.settings();
    AppState& state = station_.state();
    if (spec.kind == AudioSourceSpec::Kind::SoundCard) {
        settings.captureDeviceId = deviceId;
        soundCard_ = true;
        // A sound-card error is only stored, not shown through fail().
        if (capture_.reopenCapture(deviceId) != 0)
            failure_ = capture_.lastError();
        return;
    }
    // A WAV that the file path rejects falls through and is opened as a live source instead.
    if (spec.kind == AudioSourceSpec::Kind::Wav && decodableAsFile(spec.path)) {
        recording_ = spec.path;
        station_.ports().postWindowMessage(WM_PLAY_RECORDING, 0);
        return;
    }

    AudioSourceOptions options;
    options.fast = station_.environment().fastAudio;
    options.silenceSeconds = kTrailingSilenceSeconds;
    options.captureChannel = settings.captureChannel;
    std::unique_ptr<LiveAudioSource> source = makeAudioSource(spec, options);
    // An unknown source kind yields a null pointer, reported as an open failure.
    const std::string opened = source ? source->open() : std::string("no such audio source");
    if (!opened.empty()) {
        fail(opened);
        return;
    }
    // A recording played live sets the sampling rate of this run.
    if (source->sampleRate() != settings.SamplingFreq) {
        // The setting's rate is saved only when the source differs from it, and it comes back at
        // the next open().
        rateTaken_ = true;
        savedRate_ = settings.SamplingFreq;
        useRate(source->sampleRate());
    }
    source_ = std::move(source);
    state.captureDeviceOpen = true;
    source_->start(station_.receiveChain().fifo(), station_.ports());
}

void AudioInput::close()
{
    if (source_) {
        // The source is stopped before it is destroyed.
        source_->stop();
        source_.reset();
        station_.state().captureDeviceOpen = false;
    }
    if (soundCard_) {
        soundCard_ = false;
        capture_.closeCapture();
    }

}

void AudioInput::playRecording()
{
    // Returns at once when there is no recording or it was already played, so each recording
    // decodes at most once.
    if (recording_.empty() || recordingDone_)
        return;
    AppState& state = station_.state();
    state.fastDecoding = station_.environment().fastAudio;
    FileDecodeHooks hooks;
    hooks.boxes = &station_.ports();
    hooks.processPendingMessages = [this] { station_.ports().observer().processPendingMessages(); };
    hooks.blockPeriod = kFileBlockPeriodRealTime;
    const FileDecodeResult result = decodeWaveFile(recording_, *station_.objects().waveRead,
                                                   station_.sampleChain(), state, hooks);
    if (result == FileDecodeResult::Finished) {
        std::array<std::int16_t, SampleChain::kDecimatedPerBuffer> silence{};
        // The +1 rounds the block count up, so at least the full trailing silence is fed; feeding
        // stops early when the station is shutting down.
        const int blocks = static_cast<int>(kTrailingSilenceSeconds * 12000.0 / silence.size()) + 1;
        for (int i = 0; i < blocks && !state.shuttingDown; ++i)
            station_.sampleChain().feedDecimatedBlock(silence.data(), true);
    } else if (result != FileDecodeResult::Stopped) {
        failure_ = recording_ + ": " + fileDecodeMessage(result);
    }
    recordingDone_ = true;
}

bool AudioInput::finished() const
{
    if (!recording_.empty())
        return recordingDone_;
    // A live source has finished only when it has ended, the FIFO is empty and the sample chain is
    // idle, so no queued audio is lost.
    if (source_)
        return source_->ended() && station_.receiveChain().fifo().bufferCount() == 0 &&
               !station_.receiveChain().sampleChain().busy();
    return soundCard_ && capture_.failedWhileRunning();
}

std::string AudioInput::failure() const
{
    if (!failure_.empty())
        return failure_;
    if (soundCard_ && capture_.failedWhileRunning())
        return capture_.lastError();
    return source_ ? source_->failure() : std::string();
}

}  // namespace veltrin
