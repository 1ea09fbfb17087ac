/*
 * Turns the station's activity into events on one hub. start() adds an events file and an MQTT
 * outlet as sinks, each chosen by a command-line override first and the settings second. It then
 * publishes a "station" event describing the run and the first audio event. tick(), driven by the
 * timer, looks at the audio input once a second, publishes stats every kStatsPeriod and hands the
 * notifier a fresh status line. Message records, GPS status changes and acknowledgements become
 * "message", "gps" and "ack" events as they arrive. start() and stop() each act at most once, and
 * tick() does nothing before the first or after the second.
 */
#include "app/station_outlets.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/audio_input.h"
#include "app/station.h"
#include "gateway/gateways.h"
#include "config/version.h"
#include "messages/decoder_presenter.h"
#include "outlets/events_file.h"
#include "outlets/message_json.h"
#include "outlets/mqtt_outlet.h"
#include "outlets/service_notifier.h"
#include "platform/cp1251.h"

namespace veltrin {

namespace {

// How often tick() compares a fresh audio snapshot with the last one; each comparison can yield
// audio changes to publish.
constexpr auto kLookPeriod = std::chrono::seconds(1);

// The receive-window line without its framing line ends.
std::string bareLine(const std::string& line)
{
    // Only leading and trailing CR and LF are cut, inner ones stay: "\r\nABC\r\n" gives "ABC". A
    // line made only of line ends makes first npos and gives an empty string.
    const std::size_t first = line.find_first_not_of("\r\n");
    const std::size_t last = line.find_last_not_of("\r\n");
    return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

// The line and payload are converted from CP1251 to UTF-8 before the JSON-safe pass, and an
// attempt without an HTTP status writes null rather than a number.
Json gatewayEventJson(const GatewayAttempt& a)
{
    return Json{{"gateway", a.gateway},
                {"server", jsonSafeText(a.server)},
                {"result", a.ok ? "ok" : "error"},
                {"status", a.httpStatus ? Json(*a.httpStatus) : Json(nullptr)},
                {"line", jsonSafeText(cp1251ToUtf8(bareLine(a.line)))},
                {"payload", jsonSafeText(cp1251ToUtf8(a.payload))},
                {"sender", a.sender}};
}

// Each atomic counter is loaded on its own; a lastSuccess of 0 is written as null.
Json tallyJson(const GatewayTally& t)
{
    return Json{{"attemptsOk", t.attemptsOk.load()},
                {"attemptsFailed", t.attemptsFailed.load()},
                {"delivered", t.delivered.load()},
                {"lost", t.lost.load()},
                {"repeats", t.repeats.load()},
                {"waiting", t.waiting.load()},
                {"lastSuccess", t.lastSuccess.load() ? Json(t.lastSuccess.load()) : Json(nullptr)}};
}

}  // namespace

// Only the notifier exists from construction; the file and MQTT outlets are made in start(), and
// only when configured.
StationOutlets::StationOutlets(Station& station)
    : station_(station), notifier_(std::make_unique<ServiceNotifier>())
{
}

// The station may be half gone here: the outlets only close (MQTT says
// offline).
StationOutlets::~StationOutlets() = default;

// Passed to EventsFile and MqttOutlet as "say", so their own problems also reach standard error
// with the "veltrin:" prefix.
void StationOutlets::report(const std::string& line)
{
    std::fprintf(stderr, "veltrin: %s\n", line.c_str());
}

// The count of audible readings comes from the sample chain, not from the audio input; the other
// figures come from the audio input.
AudioSnapshot StationOutlets::audioSnapshot() const
{
    AudioInput& audio = station_.audioInput();
    AudioSnapshot s;
    s.finished = audio.finished();
    s.failure = audio.failure();
    s.overruns = audio.overruns();
    s.dropped = audio.droppedDatagrams();
    s.audibleReadings = station_.sampleChain().audibleReadings();
    return s;
}

void StationOutlets::start()
{
    // A second call returns here, so the listener, the sinks and the start events are added only
    // once.
    if (started_)
        return;
    started_ = true;
    // Before the gateway workers start: they call it from their threads.
    station_.gateways().setAttemptListener(
        [this](const GatewayAttempt& attempt) { hub_.publish("gateway", gatewayEventJson(attempt)); });
    const Settings& settings = station_.settings();
    const OutletOverrides& over = station_.environment().outlets;
    auto say = [this](const std::string& line) { report(line); };

    // --events wins over EventsFile; when both are empty there is no file sink and the start
    // event's "events" field is null.
    const std::string eventsPath = over.eventsFile.empty() ? settings.EventsFile : over.eventsFile;
    if (!eventsPath.empty()) {
        file_ = std::make_unique<EventsFile>(eventsPath, say);
        file_->open();
        hub_.addSink(file_.get());
    }
    Json mqttInfo = nullptr;
    // An --mqtt address turns MQTT on even when [Mqtt] is disabled; without it, both MqttEnabled
    // and a host are needed.
    if (!over.mqttAddress.empty() || (settings.MqttEnabled && !settings.MqttHost.empty())) {
        MqttOptions o;
        o.host = settings.MqttHost;
        o.port = settings.MqttPort;
        // The settings' host and port are set first; parseMqttAddress then writes over them from
        // the command-line address.
        if (!over.mqttAddress.empty())
            parseMqttAddress(over.mqttAddress, o.host, o.port);  // checked by the command line
        // --mqtt-topic wins over MqttTopic, and mqttTopicPrefix combines the chosen one with the
        // APRS call.
        o.topicPrefix = mqttTopicPrefix(over.mqttTopic.empty() ? settings.MqttTopic : over.mqttTopic,
                                        settings.AprsCall);
        o.user = settings.MqttUser;
        o.password = settings.MqttPassword;
        o.caFile = settings.MqttCaFile;
        o.clientId = settings.MqttClientId;
        o.online = Json{{"version", kVeltrinVersion}, {"since", isoUtcMillis(std::chrono::system_clock::now())}};
        // Describes MQTT for the start event without the user or password; "tls" is true exactly
        // when a CA file is set.
        mqttInfo = Json{{"host", jsonSafeText(o.host)}, {"port", o.port}, {"topic", jsonSafeText(o.topicPrefix)},
                        {"tls", !o.caFile.empty()}};
        mqtt_ = std::make_unique<MqttOutlet>(std::move(o), say);
        hub_.addSink(mqtt_.get());
        mqtt_->start();
    }

    // With the error-code overload, a failing current_path returns an empty path, so "workdir"
    // becomes an empty string instead of throwing.
    std::error_code ec;
    Json gateways = Json::object();
    gateways["aprsIs"] = settings.VeltrinEnabled != 0;
    Json traccar = Json::array();
    // Only enabled Traccar gateways are listed, as "host:port", so the array has zero to two
    // entries.
    if (settings.TccGateEnabled0)
        traccar.push_back(jsonSafeText(settings.TccServer0 + ":" + std::to_string(settings.TccPort0)));
    if (settings.TccGateEnabled1)
        traccar.push_back(jsonSafeText(settings.TccServer1 + ":" + std::to_string(settings.TccPort1)));
    gateways["traccar"] = traccar;
    Json fields = Json::object();
    fields["state"] = "started";
    fields["version"] = kVeltrinVersion;
    fields["workdir"] = jsonSafeText(std::filesystem::current_path(ec).string());
    fields["audio"] = jsonSafeText(station_.audioSourceText());
    fields["decoding"] = settings.enhancedDecoder ? "enhanced" : "standard";
    fields["gateways"] = gateways;
    fields["events"] = eventsPath.empty() ? Json(nullptr) : Json(jsonSafeText(eventsPath));
    fields["mqtt"] = mqttInfo;
    hub_.publish("station", fields);

    // The first audio look comes one second after start and the first stats one kStatsPeriod after
    // start.
    const auto now = std::chrono::steady_clock::now();
    startedAt_ = now;
    nextLook_ = now + kLookPeriod;
    nextStats_ = now + kStatsPeriod;
    // started_ is already true, so this publishes the "audio started" event; the notifier then
    // gets the first status line.
    audioOpened(station_.audioSourceText());
    notifier_->ready(statusLine());
}

void StationOutlets::audioOpened(const std::string& source)
{
    // The source is kept even before start, so statusLine() and the start event can name it;
    // events go out only after start.
    audioSource_ = source;
    if (!started_)
        return;
    publishAudio(audioWatch_.started(source, audioSnapshot(), std::chrono::steady_clock::now()));
}

void StationOutlets::lookAtAudio(std::chrono::steady_clock::time_point now)
{
    // Each change the watch reports is published; only "silent" and "back" are also written to
    // standard error.
    for (const AudioChange& change : audioWatch_.look(audioSnapshot(), now)) {
        if (change.state == "silent")
            report("audio: no sound for 60 s from " + (audioSource_.empty() ? "the sound card" : audioSource_));
        else if (change.state == "back")
            report("audio: sound again");
        publishAudio(change);
    }
}

// The state goes in first and change.fields are merged after it, so a field named "state" among
// them would replace it.
void StationOutlets::publishAudio(const AudioChange& change)
{
    Json fields = Json{{"state", change.state}};
    for (const auto& [key, value] : change.fields.items())
        fields[key] = value;
    hub_.publish("audio", fields);
}

void StationOutlets::tick()
{
    // Before start or after stop nothing runs, so the timer can keep ticking on either side of
    // them.
    if (!started_ || stopped_)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The next deadline counts from now, not from the old one, so a late tick delays later looks
    // rather than firing several at once.
    if (now >= nextLook_) {
        nextLook_ = now + kLookPeriod;
        lookAtAudio(now);
    }
    if (now >= nextStats_) {
        nextStats_ = now + kStatsPeriod;
        publishStats();
    }
    notifier_->tick(statusLine(), now);
}

void StationOutlets::publishStats()
{
    const AudioSnapshot audio = audioSnapshot();
    Json fields = Json::object();
    // duration_cast truncates, so 59.9 s of uptime is reported as 59.
    fields["uptime"] = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - startedAt_)
                           .count();
    fields["messages"] = counts_.json();
    fields["messageTotal"] = counts_.total();
    fields["audioSeconds"] = std::round(station_.sampleChain().audioSeconds());
    fields["drops"] = Json{{"datagrams", audio.dropped},
                           {"overruns", audio.overruns},
                           {"mqtt", mqtt_ ? mqtt_->dropped() : 0}};
    const GatewayCounts& gateways = station_.gateways().counts();
    fields["gateways"] = Json{{"aprs-is", tallyJson(gateways.aprs)},
                              {"traccar1", tallyJson(gateways.traccar[0])},
                              {"traccar2", tallyJson(gateways.traccar[1])}};
    fields["residentBytes"] = residentBytes();
    // Rounded to two decimals: 12.345 s becomes 1234.5, then 1235, then 12.35.
    fields["cpuSeconds"] = std::round(cpuSeconds() * 100.0) / 100.0;
    hub_.publish("stats", fields);
}

// With no source, no message yet, empty queues and no MQTT it reads "audio sound card; last
// message none; gateways idle".
std::string StationOutlets::statusLine() const
{
    std::string s = "audio " + (audioSource_.empty() ? std::string("sound card") : audioSource_);
    s += "; last message " + (lastMessageTime_.empty() ? std::string("none") : lastMessageTime_);
    s += "; gateways " + std::string(station_.gatewayQueuesEmpty() ? "idle" : "sending");
    if (mqtt_)
        s += std::string("; mqtt ") + (mqtt_->connected() ? "connected" : "not connected");
    return s;
}

void StationOutlets::gpsText(const std::string& status)
{
    if (status.empty())
        return;
    // Only a change of kind is published, so further statuses of the same kind send nothing; empty
    // statuses are ignored before the comparison.
    const std::string kind = gpsStatusKind(status);
    if (kind == gpsKind_)
        return;
    gpsKind_ = kind;
    hub_.publish("gps", gpsEventJson(status, station_.gateways().ownFix()));
}

void StationOutlets::acknowledged(int speed, const Msg_header& header)
{
    hub_.publish("ack", Json{{"speed", speed},
                             {"sender", header.sender},
                             {"recipient", header.recipient},
                             {"msgNumber", header.msgNumber},
                             {"flags", header.flags},
                             {"text", ResultText(ackNote(header.flags))}});
}

void StationOutlets::messageRecorded(const MessageRecord& record)
{
    // The count feeds the stats event, and the reception time feeds the status line.
    counts_.count(record);
    lastMessageTime_ = isoUtcSeconds(record.receptionTime);
    hub_.publish("message", messageEventJson(record));
}

void StationOutlets::stop()
{
    if (stopped_)
        return;
    stopped_ = true;
    if (started_) {
        // The last look runs only after a start, and before "stopping" goes out.
        lookAtAudio(std::chrono::steady_clock::now());  // an end not seen yet
        notifier_->stopping();
        hub_.publish("station", Json{{"state", "stopping"}});
    }
    // MQTT is stopped before its sink is removed; the file sink is only detached, and file_ lives
    // on until this object is destroyed.
    if (mqtt_) {
        mqtt_->stop();
        hub_.removeSink(mqtt_.get());
    }
    if (file_)
        hub_.removeSink(file_.get());
}

}  // namespace veltrin
