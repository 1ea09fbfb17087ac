/*
 * Publishes events to an MQTT broker through libmosquitto from one worker thread. takeEvent and
 * enqueue run on the caller's threads and only push Items onto a deque under lock_, dropping the
 * oldest past kQueueLimit. run, started by start and ended by stop, owns the client: it connects,
 * backs off on failure and moves items to the library while fewer than kInFlightLimit await
 * acknowledgement. The callbacks fill a Link on the worker's stack, while connected_, sent_ and
 * dropped_ are atomics that other threads read.
 */
#include "outlets/mqtt_outlet.h"

#include <mosquitto.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace veltrin {

namespace {

// The back-off doubles from this pause up to kLongestPause: 1, 2, 4, 8, 16, 32, then 60 s.
constexpr auto kFirstPause = std::chrono::seconds(1);
constexpr auto kLongestPause = std::chrono::seconds(60);
constexpr int kKeepAliveSeconds = 30;
constexpr int kLoopMillis = 100;
// At most this many items are published per pass, so the loop returns to mosquitto_loop between
// batches.
constexpr int kPublishedPerTurn = 200;
// Messages handed to libmosquitto and not yet acknowledged: beyond this the
// events wait in our bounded queue, not in the library's unbounded one.
constexpr std::uint64_t kInFlightLimit = 100;

std::string errorText(int rc)
{
    // MOSQ_ERR_ERRNO means the cause is in errno, so the system text is used instead of the
    // library's.
    return rc == MOSQ_ERR_ERRNO ? std::string(std::strerror(errno)) : std::string(mosquitto_strerror(rc));
}

// What the callbacks tell the thread (they run inside mosquitto_loop).
struct Link {
    int connack = -1;  // the broker's answer, -1 while none came
    bool lost = false;
    std::uint64_t acknowledged = 0;  // over the whole run
};

void onConnect(mosquitto*, void* user, int rc)
{
    // The callbacks only write to the Link; they run on the worker thread inside mosquitto_loop,
    // so no lock is taken.
    static_cast<Link*>(user)->connack = rc;
}

void onDisconnect(mosquitto*, void* user, int)
{
    static_cast<Link*>(user)->lost = true;
}

void onPublish(mosquitto*, void* user, int)
{
    ++static_cast<Link*>(user)->acknowledged;
}

}  // namespace

std::string parseMqttAddress(const std::string& text, std::string& host, int& port)
{
    // "broker" keeps the given port, "broker:1884" gives port 1884, "[::1]:8883" gives host ::1
    // and port 8883, and "broker:" is refused because a colon demands a port.
    std::string h = text;
    std::string p;
    if (!text.empty() && text[0] == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos)
            return "--mqtt: missing ']' in '" + text + "'";
        h = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':')
                return "--mqtt: HOST[:PORT], not '" + text + "'";
            p = text.substr(close + 2);
        }
    } else if (const std::size_t colon = text.rfind(':'); colon != std::string::npos &&
                                                           text.find(':') == colon) {
        h = text.substr(0, colon);
        p = text.substr(colon + 1);
    }
    if (h.empty())
        return "--mqtt needs a host";
    int value = port;
    // A port is checked whenever the text holds any colon; the five-digit limit keeps stoi within
    // int range before the 1..65535 test.
    if (!p.empty() || text.find(':') != std::string::npos) {
        if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos)
            return "--mqtt: the port must be a number from 1 to 65535, not '" + p + "'";
        value = std::stoi(p);
        if (value < 1 || value > 65535)
            return "--mqtt: the port must be a number from 1 to 65535, not '" + p + "'";
    }
    host = h;
    port = value;
    return {};
}

std::string mqttTopicPrefix(const std::string& configured, const std::string& callSign)
{
    std::string prefix = configured;
    if (prefix.empty()) {
        std::string name = callSign;
        if (name.empty()) {
            // The zeroed buffer and the size one short of it keep the name terminated even if
            // gethostname fills it.
            char buf[256] = {};
            if (::gethostname(buf, sizeof buf - 1) == 0)
                name = buf;
        }
        prefix = "veltrin/" + name;
    }
    // Trailing slashes collapse into the single one added below: "a/b//" gives "a/b/".
    while (!prefix.empty() && prefix.back() == '/')
        prefix.pop_back();
    return prefix + "/";
}

MqttOutlet::MqttOutlet(MqttOptions options, Report report)
    : options_(std::move(options)), report_(std::move(report))
{
}

MqttOutlet::~MqttOutlet()
{
    // A zero drain, unless an earlier stop already set the deadline.
    stop(std::chrono::milliseconds(0));
}

void MqttOutlet::say(const std::string& line)
{
    if (report_)
        report_(line);
}

void MqttOutlet::start()
{
    if (thread_.joinable())
        return;
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void MqttOutlet::stop(std::chrono::milliseconds drain)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Only the first stop sets the drain deadline, so the destructor's later stop(0) does not
        // shorten an earlier drain.
        if (!stopping_)
            drainUntil_ = std::chrono::steady_clock::now() + drain;
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void MqttOutlet::enqueue(Item item)
{
    bool firstDrop = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (queue_.size() >= kQueueLimit) {
            queue_.pop_front();
            // fetch_add returns the old count, so only the first drop in the outlet's life is
            // reported.
            firstDrop = dropped_.fetch_add(1) == 0;
        }
        queue_.push_back(std::move(item));
    }
    if (firstDrop)
        say("mqtt: " + std::to_string(kQueueLimit) +
            " events wait for the broker; the oldest are dropped from now on (counted in stats)");
    wake_.notify_one();
}

void MqttOutlet::takeEvent(const Event& event)
{
    enqueue({options_.topicPrefix + event.kind, event.line, false});
    if (event.kind != "message")
        return;
    // The latest position of each sender, for a map that starts later.
    const auto position = event.object.find("position");
    const auto sender = event.object.find("sender");
    if (position != event.object.end() && position->contains("latitude") && sender != event.object.end())
        enqueue({options_.topicPrefix + "position/" + sender->dump(), event.line, true});
}

void MqttOutlet::run()
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { mosquitto_lib_init(); });
    Link link;
    // A null client id lets the library choose one; clean session is requested, and link is the
    // userdata the callbacks receive.
    mosquitto* m = mosquitto_new(options_.clientId.empty() ? nullptr : options_.clientId.c_str(), true, &link);
    if (!m) {
        say("mqtt: cannot create the client: " + std::string(std::strerror(errno)));
        return;
    }
    const std::string where = options_.host + ":" + std::to_string(options_.port);
    const std::string statusTopic = options_.topicPrefix + "status";
    const std::string offline = jsonLine(Json{{"state", "offline"}});
    // The online status is {"state":"online"} followed by the extra option fields in their order.
    Json onlineJson = Json{{"state", "online"}};
    for (const auto& [key, value] : options_.online.items())
        onlineJson[key] = value;
    const std::string online = jsonLine(onlineJson);

    if (!options_.user.empty())
        mosquitto_username_pw_set(m, options_.user.c_str(),
                                  options_.password.empty() ? nullptr : options_.password.c_str());
    if (!options_.caFile.empty()) {
        const int rc = mosquitto_tls_set(m, options_.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS)
            say("mqtt: cannot use the CA file " + options_.caFile + ": " + errorText(rc));
    }
    // Registered before connecting: if the connection breaks without a clean disconnect, the
    // broker publishes the retained offline status at QoS 1.
    mosquitto_will_set(m, statusTopic.c_str(), static_cast<int>(offline.size()), offline.data(), 1, true);
    mosquitto_connect_callback_set(m, onConnect);
    mosquitto_disconnect_callback_set(m, onDisconnect);
    mosquitto_publish_callback_set(m, onPublish);

    auto pause = std::chrono::duration_cast<std::chrono::steady_clock::duration>(kFirstPause);
    bool open = false;  // a connection is up or being set up
    std::uint64_t handedOver = 0;
    bool saidDown = false;
    // Waits the back-off; false when stopping.
    auto backOff = [&] {
        std::unique_lock<std::mutex> hold(lock_);
        // Waits the current pause or until stop wakes it, then doubles the pause for the next
        // failure, capped at 60 s.
        wake_.wait_for(hold, pause, [this] { return stopping_; });
        pause = std::min<std::chrono::steady_clock::duration>(pause * 2, kLongestPause);
        return !stopping_;
    };
    auto down = [&](const std::string& why) {
        if (open)
            mosquitto_disconnect(m);
        open = false;
        connected_ = false;
        // A broken link is reported once until a connection succeeds again, however many retries
        // fail.
        if (!saidDown)
            say("mqtt: " + why + "; trying again, reception goes on");
        saidDown = true;
    };

    for (;;) {
        bool stopping;
        bool drainOver;
        bool empty;
        {
            std::lock_guard<std::mutex> hold(lock_);
            stopping = stopping_;
            drainOver = std::chrono::steady_clock::now() >= drainUntil_;
            empty = queue_.empty();
        }
        // While stopping, the loop goes on only to drain; it ends once there is no connection,
        // nothing is queued or the drain deadline has passed.
        if (stopping && (!connected_ || empty || drainOver))
            break;
        if (!open) {
            // Cleared before each attempt, so answers from an earlier connection are not taken for
            // this one.
            link.connack = -1;
            link.lost = false;
            const int rc = mosquitto_connect(m, options_.host.c_str(), options_.port, kKeepAliveSeconds);
            if (rc != MOSQ_ERR_SUCCESS) {
                down("cannot reach the broker at " + where + ": " + errorText(rc));
                if (!backOff())
                    break;
                continue;
            }
            open = true;
        }
        // Waits up to 100 ms for network activity; the callbacks fire from inside this call.
        const int rc = mosquitto_loop(m, kLoopMillis, 1);
        if (rc != MOSQ_ERR_SUCCESS || link.lost) {
            down("lost the broker at " + where + ": " + errorText(rc == MOSQ_ERR_SUCCESS ? MOSQ_ERR_CONN_LOST : rc));
            if (!backOff())
                break;
            continue;
        }
        // connack stays -1 until the broker answers; 0 accepts and any other value is a refusal.
        if (!connected_ && link.connack >= 0) {
            if (link.connack != 0) {
                down("the broker at " + where + " refused the connection: " + mosquitto_connack_string(link.connack));
                if (!backOff())
                    break;
                continue;
            }
            connected_ = true;
            pause = kFirstPause;
            if (saidDown)
                say("mqtt: connected to " + where);
            saidDown = false;
            // What the library resends from before is not waited for: at
            // worst it holds twice the limit for a moment.
            handedOver = link.acknowledged + 1;
            // This retained online status is what the +1 above counts as in flight.
            mosquitto_publish(m, nullptr, statusTopic.c_str(), static_cast<int>(online.size()), online.data(), 1, true);
        }
        if (!connected_)
            continue;
        // With handedOver at 150 and acknowledged at 60, 90 are outstanding, so ten more may go
        // before the loop yields.
        for (int n = 0; n < kPublishedPerTurn && handedOver - link.acknowledged < kInFlightLimit; ++n) {
            Item item;
            {
                std::lock_guard<std::mutex> hold(lock_);
                if (queue_.empty())
                    break;
                item = std::move(queue_.front());
                queue_.pop_front();
            }
            const int sent = mosquitto_publish(m, nullptr, item.topic.c_str(), static_cast<int>(item.payload.size()),
                                               item.payload.data(), 1, item.retain);
            if (sent != MOSQ_ERR_SUCCESS) {
                std::lock_guard<std::mutex> hold(lock_);
                // A refused publish goes back to the front, keeping the order, and the batch ends
                // until the next pass.
                queue_.push_front(std::move(item));
                break;
            }
            ++handedOver;
            ++sent_;
        }
    }
    if (connected_) {
        // A clean stop: the status says so, since the broker keeps the will
        // for a connection that breaks.
        mosquitto_publish(m, nullptr, statusTopic.c_str(), static_cast<int>(offline.size()), offline.data(), 1, true);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        // Gives the offline status up to one second to leave, looping while the library still has
        // data to write.
        while (mosquitto_want_write(m) && std::chrono::steady_clock::now() < until &&
               mosquitto_loop(m, 50, 1) == MOSQ_ERR_SUCCESS) {
        }
        mosquitto_loop(m, 50, 1);
        mosquitto_disconnect(m);
        connected_ = false;
    }
    mosquitto_destroy(m);
}

}  // namespace veltrin
