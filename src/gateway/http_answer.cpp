#include "gateway/http_answer.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "gateway/sock_work.h"

namespace veltrin {

namespace {
constexpr int kEnoughAnswer = 1015;  // more than this ends the reading
constexpr int kShortestAnswer = 6;

int millisecondsUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto now = std::chrono::steady_clock::now();
    if (deadline <= now)
        return 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    return static_cast<int>(std::min<long long>(left, INT_MAX));
}

// The APRS-IS answer to a login whose passcode does not fit the call sign.
bool callsLoginUnverified(const ExchangeBuffer& answer, int length)
{
    std::string text(answer.data(), static_cast<std::size_t>(length));
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.find("unverified") != std::string::npos;
}

// Narrows the socket's own limits to what is left of the attempt, and puts
// them back afterwards.
class LimitsWithin {
public:
    LimitsWithin(SockWork& sock, std::chrono::steady_clock::time_point deadline)
        : sock_(sock), saved_(sock.limits()), deadline_(deadline)
    {
    }
    ~LimitsWithin() { sock_.setLimits(saved_); }
    void narrow()
    {
        const std::chrono::milliseconds left(millisecondsUntil(deadline_));
        SockWork::Limits limits = saved_;
        limits.connect = std::min(limits.connect, left);
        limits.send = std::min(limits.send, left);
        limits.drain = std::min(limits.drain, left);
        sock_.setLimits(limits);
    }

private:
    SockWork& sock_;
    SockWork::Limits saved_;
    std::chrono::steady_clock::time_point deadline_;
};

}  // namespace

int readHttpAnswer(SockWork& sock, ExchangeBuffer& buffer, const ExchangeTiming& timing,
                   std::chrono::steady_clock::time_point deadline)
{
    int total = 0;
    buffer[0] = '\0';
    for (int i = 0; i < timing.reads; ++i) {
        const int leftMs = millisecondsUntil(deadline);
        if (leftMs <= 0)
            break;
        std::int32_t received = 0;
        if (sock.ReceiveSome(buffer.data() + total, kAnswerMax - total, std::min(timing.receiveTimeoutMs, leftMs),
                             received) != 0 ||
            received < 0)
            break;
        total += received;
        buffer[total] = '\0';
        // Searched over the bytes received, so a NUL in a garbled answer
        // does not hide the end of the header block.
        if (total > kEnoughAnswer ||
            std::string_view(buffer.data(), total).find("\r\n\r\n") != std::string_view::npos)
            break;
        std::this_thread::sleep_for(timing.pause);
    }
    // The orderly close's drain, too, ends at the deadline.
    SockWork::Limits limits = sock.limits();
    limits.drain = std::min(limits.drain, std::chrono::milliseconds(millisecondsUntil(deadline)));
    sock.setLimits(limits);
    sock.Close();
    return total;
}

int parseHttpStatus(const char* answer)
{
    if (answer == nullptr)
        return -1;
    const char* p = std::strstr(answer, "HTTP/");
    if (p == nullptr)
        return -1;
    p += 5;
    while (static_cast<unsigned char>(*p) > 32)
        ++p;
    if (*p != ' ' && *p != '\t')
        return -2;
    // strtol, clamped: a runaway number must not overflow into some code.
    const long code = std::strtol(p, nullptr, 10);
    if (code > INT_MAX)
        return INT_MAX;
    if (code < INT_MIN)
        return INT_MIN;
    return static_cast<int>(code);
}

AttemptResult httpAttempt(SockWork& sock, const std::string& host, const std::string& port,
                          const std::string& request, const std::string& tag, const NetLineSink& sink,
                          const ExchangeTiming& timing)
{
    AttemptResult result;
    const auto post = [&](const std::string& what) {
        result.line = "\r\n>>> " + tag + " - " + what + "\r\n";
        if (sink)
            sink(result.line);
    };

    sock.Close();
    const auto deadline = std::chrono::steady_clock::now() + timing.exchangeLimit;
    LimitsWithin limits(sock, deadline);
    limits.narrow();
    int value = 0;
    if (sock.Connect(host, port) != 0) {
        value = -1;
    } else {
        limits.narrow();
        value = sock.SendAll(request.data(), request.size());
        if (value != 0)
            sock.Close();
    }
    if (value != 0) {
        post("Sending error! (" + std::to_string(value) + ")");
        return result;
    }

    ExchangeBuffer answer;
    limits.narrow();
    const int n = readHttpAnswer(sock, answer, timing, deadline);
    if (n < kShortestAnswer) {
        post("Too short answer! (" + std::to_string(n) + ")");
        return result;
    }
    result.code = parseHttpStatus(answer.data());
    // A server that takes the request but calls the login unverified has
    // not gated the packet, whatever its code says.
    const bool unverified = callsLoginUnverified(answer, n);
    result.ok = result.code >= 200 && result.code <= 299 && !unverified;
    result.loginRefused = result.code == 403 || unverified;
    post((result.ok ? "OK! Answer Code " : "Error! Answer Code ") + std::to_string(result.code) + " ");
    return result;
}

}  // namespace veltrin
