/*
 * Runs a real mosquitto broker as a child process listening only on a loopback port, and a
 * libmosquitto subscriber that records what it delivers. Construct a Broker to write its config
 * (and a password file when a user is given), then call start(), which forks, execs the broker and
 * polls the port until it accepts. stop(), also run by the destructor, kills and reaps the child.
 * A Subscriber connects, subscribes and waits for the acknowledgement in its constructor; its
 * callbacks run on libmosquitto's own thread and hand messages to waitFor through a mutex and a
 * condition variable.
 */
#pragma once
// A real mosquitto broker on 127.0.0.1 for the tests, started with a config
// file written here, and a libmosquitto subscriber that collects what the
// broker delivers.
#include <gtest/gtest.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "outlets/free_port.h"

namespace veltrin::test {

inline const char* kBrokerPath = "/usr/sbin/mosquitto";

// access with X_OK is true only if the file exists and this process may execute it.
inline bool brokerInstalled()
{
    return ::access(kBrokerPath, X_OK) == 0;
}

inline bool portAccepts(int port)
{
    // A fresh socket per call; if socket() fails, connect on -1 fails too and the result is false.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    // A blocking connect that succeeds only if something is listening on the port now.
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

class Broker {
public:
    // user/password empty: anonymous clients allowed.
    Broker(std::filesystem::path dir, int port, std::string user = {}, std::string password = {})
        : dir_(std::move(dir)), port_(port)
    {
        // The directory may not exist yet; the config must be on disk before start() execs the
        // broker.
        std::filesystem::create_directories(dir_);
        std::ofstream conf(dir_ / "mosquitto.conf");
        // No persistence and no logging, so the broker writes nothing else into the directory.
        conf << "listener " << port_ << " 127.0.0.1\npersistence false\nlog_dest none\n";
        if (user.empty()) {
            conf << "allow_anonymous true\n";
        } else {
            conf << "allow_anonymous false\npassword_file " << (dir_ / "passwords").string() << "\n";
            const std::string cmd = "mosquitto_passwd -c -b '" + (dir_ / "passwords").string() + "' '" + user +
                                    "' '" + password + "' >/dev/null 2>&1";
            // Needs mosquitto_passwd on the PATH; a nonzero exit fails the test, but construction
            // still finishes.
            EXPECT_EQ(std::system(cmd.c_str()), 0);
        }
    }
    ~Broker() { stop(); }

    void start()
    {
        pid_ = ::fork();
        // Child branch: _exit(127) runs only if execl fails and skips the parent's atexit
        // handlers.
        if (pid_ == 0) {
            const std::string conf = (dir_ / "mosquitto.conf").string();
            ::execl(kBrokerPath, "mosquitto", "-c", conf.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The parent polls every 20 ms for up to 10 s; ASSERT_TRUE returns from start() on
        // failure.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!portAccepts(port_) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(portAccepts(port_)) << "mosquitto did not start on port " << port_;
    }
    void stop()
    {
        // Covers never started, already stopped and a failed fork, so stop() may be called any
        // number of times.
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    int port() const { return port_; }

private:
    std::filesystem::path dir_;
    int port_;
    // -1 means no child to kill.
    pid_t pid_ = -1;
};

struct Received {
    std::string topic;
    std::string payload;
    bool retained;
};

class Subscriber {
public:
    Subscriber(int port, const std::string& filter)
    {
        mosquitto_lib_init();
        // `this` is the userdata, because the callbacks must be captureless lambdas to convert to
        // C function pointers.
        m_ = mosquitto_new(nullptr, true, this);
        mosquitto_message_callback_set(m_, [](mosquitto*, void* self, const mosquitto_message* msg) {
            auto* s = static_cast<Subscriber*>(self);
            std::lock_guard<std::mutex> hold(s->lock_);
            // The payload is copied by length, since it need not end in a zero byte.
            s->got_.push_back({msg->topic, std::string(static_cast<const char*>(msg->payload),
                                                       static_cast<std::size_t>(msg->payloadlen)),
                               msg->retain});
            s->changed_.notify_all();
        });
        mosquitto_subscribe_callback_set(m_, [](mosquitto*, void* self, int, int, const int*) {
            auto* s = static_cast<Subscriber*>(self);
            std::lock_guard<std::mutex> hold(s->lock_);
            s->subscribed_ = true;
            s->changed_.notify_all();
        });
        // Connects synchronously before the network thread exists, with a 30 s keepalive.
        EXPECT_EQ(mosquitto_connect(m_, "127.0.0.1", port, 30), MOSQ_ERR_SUCCESS);
        // QoS 1; the return value is not checked, so a failed subscribe shows up as the wait below
        // timing out.
        mosquitto_subscribe(m_, nullptr, filter.c_str(), 1);
        // From here callbacks run on a background thread, which is why every access to got_ and
        // subscribed_ holds lock_.
        mosquitto_loop_start(m_);
        std::unique_lock<std::mutex> hold(lock_);
        // Without this wait, messages published right after construction could arrive before the
        // subscription exists.
        EXPECT_TRUE(changed_.wait_for(hold, std::chrono::seconds(5), [this] { return subscribed_; }));
    }
    ~Subscriber()
    {
        mosquitto_disconnect(m_);
        // The loop thread is stopped before destroy so no callback can run on a freed handle.
        mosquitto_loop_stop(m_, true);
        mosquitto_destroy(m_);
    }
    // Waits until at least n messages arrived (or the limit passed).
    std::vector<Received> waitFor(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> hold(lock_);
        // On timeout it returns what has arrived so far, possibly fewer than n; callers must check
        // the size.
        changed_.wait_for(hold, limit, [&] { return got_.size() >= n; });
        return got_;
    }

private:
    mosquitto* m_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Received> got_;
    bool subscribed_ = false;
};

}  // namespace veltrin::test
