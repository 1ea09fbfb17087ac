#pragma once
// The station's embedded HTTP server (libmicrohttpd): read-only, GET and
// HEAD only, one thread per connection with at most 32 of them, request
// headers of at most 8 KiB, idle connections closed after 30 s. What each
// path answers is the site's business (web_site.h); the server only keeps
// the rules of the protocol and its limits. Handlers run on the
// connection threads, several at once.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

struct MHD_Daemon;

namespace veltrin {

struct WebRequest {
    std::string method;
    std::string path;                          // without the query
    std::map<std::string, std::string> query;  // decoded arguments, the first of each name
};

// A body made while it is sent (Server-Sent Events). read() may block a
// while (it runs on the connection's own thread); it returns the bytes
// written into buffer, 0 to end the body, -1 to end the connection.
class WebStream {
public:
    virtual ~WebStream() = default;
    virtual ssize_t read(char* buffer, std::size_t size) = 0;
};

struct WebReply {
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::string body;
    std::shared_ptr<WebStream> stream;  // when set, the body comes from it
    std::vector<std::pair<std::string, std::string>> headers;
};

struct WebServerOptions {
    std::string address = "127.0.0.1";  // IPv4 or IPv6 literal
    int port = 8073;                    // 0: any free port (tests)
    unsigned maxConnections = 32;
    std::size_t maxHeaderBytes = 8192;
    std::size_t maxTargetBytes = 4096;  // path and query
    unsigned idleSeconds = 30;
};

// "[ADDRESS:]PORT" (an IPv6 address in brackets) into address and port;
// an error text, empty when it reads.
std::string parseHttpAddress(const std::string& text, std::string& address, int& port);
// True for 127.0.0.0/8 and ::1.
bool isLoopbackAddress(const std::string& address);

class WebServer {
public:
    using Handler = std::function<WebReply(const WebRequest&)>;

    WebServer(WebServerOptions options, Handler handler);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Binds and starts the server thread; an error text, empty on success.
    std::string start();
    // Waits for the connection threads: open streams must end first.
    void stop();
    bool running() const { return daemon_ != nullptr; }
    int port() const { return boundPort_; }

    // Called by the server's C callbacks.
    WebReply answer(const WebRequest& request, std::size_t headerBytes) const;

private:
    WebServerOptions options_;
    Handler handler_;
    MHD_Daemon* daemon_ = nullptr;
    int boundPort_ = 0;
};

// The reply of a status without a body of its own.
WebReply plainReply(int status, const std::string& text);

}  // namespace veltrin
