/*
 * Renders the station's status object and the message counts as Prometheus text. A MetricWriter
 * writes each family's HELP and TYPE lines and then samples named after the family opened last, so
 * every sample must follow its own family call. Figures missing from the status read as 0 rather
 * than dropping the sample, while the gateway and HTTP families appear only when their sections
 * are present. Label values pass through metricLabelValue, so quotes, backslashes and line ends
 * cannot break a line.
 */
#include "web/metrics_text.h"

#include <cstdio>

#include "outlets/station_events.h"

namespace veltrin {

namespace {

class MetricWriter {
public:
    void family(const char* name, const char* type, const char* help)
    {
        name_ = name;
        out_ += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
    }
    void sample(double value, const std::string& labels = "")
    {
        char number[64];
        // %.17g prints enough digits to give back the same double; 0.1 comes out as
        // 0.10000000000000001.
        std::snprintf(number, sizeof number, "%.17g", value);
        out_ += name_ + (labels.empty() ? "" : "{" + labels + "}") + " " + number + "\n";
    }
    std::string take() { return std::move(out_); }

private:
    std::string name_;
    std::string out_;
};

double number(const Json& object, const char* key)
{
    const auto it = object.find(key);
    // A missing member and one that is not a number both read as 0.
    return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

std::string label(const char* name, const std::string& value)
{
    return std::string(name) + "=\"" + metricLabelValue(value) + "\"";
}

}  // namespace

std::string metricLabelValue(const std::string& value)
{
    std::string out;
    for (char c : value) {
        // Only backslash, quote and newline are escaped; a newline becomes the two characters
        // backslash and n, and everything else passes unchanged.
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string metricsText(const Json& status, const MessageHistory::Counts& counts)
{
    const Json empty = Json::object();
    // A missing section reads as an empty object, so the lookups below never index a key that is
    // absent.
    const Json& station = status.contains("station") ? status["station"] : empty;
    const Json& audio = status.contains("audio") ? status["audio"] : empty;
    MetricWriter w;

    w.family("veltrin_info", "gauge", "The station's version.");
    // An info metric: the value is always 1 and the version rides in the label.
    w.sample(1, label("version", station.value("version", "")));
    w.family("veltrin_uptime_seconds", "gauge", "Seconds since the station started.");
    w.sample(number(station, "uptime"));

    w.family("veltrin_messages_total", "counter", "Messages received by this run, by decoder speed and verdict.");
    // One sample per speed and verdict pair seen this run; before any live message the family has
    // no samples.
    for (const auto& [key, n] : counts.bySpeedVerdict)
        w.sample(static_cast<double>(n), label("speed", key.first) + "," + label("verdict", key.second));
    w.family("veltrin_last_message_timestamp_seconds", "gauge", "Time of the last message received, 0 none.");
    w.sample(counts.lastMessageSeconds);

    w.family("veltrin_audio_seconds_total", "counter", "Seconds of audio the receive chain has taken.");
    w.sample(number(audio, "seconds"));
    w.family("veltrin_audio_dropped_total", "counter", "Audio datagrams dropped.");
    w.sample(number(audio, "drops"));
    w.family("veltrin_audio_overruns_total", "counter", "Sound card overruns recovered.");
    w.sample(number(audio, "overruns"));

    if (status.contains("gateways") && status["gateways"].is_array()) {
        w.family("veltrin_gateway_attempts_total", "counter", "Gateway attempts by gateway and result.");
        // Two passes over the gateways, because every sample of a family must come right after its
        // own HELP and TYPE lines.
        for (const Json& g : status["gateways"]) {
            const std::string name = g.value("name", "");
            w.sample(number(g, "attemptsOk"), label("gateway", name) + "," + label("result", "ok"));
            w.sample(number(g, "attemptsFailed"), label("gateway", name) + "," + label("result", "error"));
        }
        w.family("veltrin_gateway_queued", "gauge", "Packets or reports waiting to be sent, by gateway.");
        for (const Json& g : status["gateways"])
            w.sample(number(g, "queued"), label("gateway", g.value("name", "")));
    }
    // The HTTP figures are written only when the status has an http section; a section without
    // them gives samples of 0.
    if (status.contains("http")) {
        w.family("veltrin_http_event_clients", "gauge", "Clients of the event stream.");
        w.sample(number(status["http"], "eventClients"));
        w.family("veltrin_http_event_clients_dropped_total", "counter", "Event-stream clients dropped as too slow.");
        w.sample(number(status["http"], "droppedClients"));
    }
    w.family("veltrin_resident_memory_bytes", "gauge", "Resident memory of the process.");
    w.sample(static_cast<double>(residentBytes()));
    w.family("veltrin_cpu_seconds_total", "counter", "CPU time of the process, user and system.");
    w.sample(cpuSeconds());
    return w.take();
}

}  // namespace veltrin
