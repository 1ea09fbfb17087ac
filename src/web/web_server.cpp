/*
 * Runs an HTTP server on libmicrohttpd that answers only GET and HEAD and hands each request to
 * one handler function. WebServer::start builds the listening address and starts the daemon with
 * onRequest as its callback and the WebServer itself as that callback's context. onRequest turns
 * each request into a WebRequest. WebServer::answer applies the target and header limits and calls
 * the handler, and queueReply turns the returned WebReply into a library response. A reply carries
 * either its whole body, which the library copies, or a WebStream that the library pulls from
 * through readStream on the connection's thread; stop, also run by the destructor, ends the
 * daemon.
 */
#include "web/web_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include <microhttpd.h>

namespace veltrin {

namespace {

// Marks a connection whose first call has been seen.
int gSeen = 0;

// libmicrohttpd's own diagnostics would go to standard error for every
// client that misbehaves; the answers it gives say enough.
void quietLogger(void*, const char*, va_list) {}

// Called once per query argument. emplace keeps the first value of a repeated name, so "?a=1&a=2"
// gives a = "1", and a key without a value is stored with an empty one.
MHD_Result addQueryValue(void* cls, MHD_ValueKind, const char* key, const char* value)
{
    auto* query = static_cast<std::map<std::string, std::string>*>(cls);
    if (key)
        query->emplace(key, value ? value : "");
    return MHD_YES;
}

// Sums the request headers' size as they would be sent, so "Host: x" adds 4 + 1 + 4 = 9 bytes.
MHD_Result addHeaderSize(void* cls, MHD_ValueKind, const char* key, const char* value)
{
    auto* total = static_cast<std::size_t*>(cls);
    *total += (key ? std::strlen(key) : 0) + (value ? std::strlen(value) : 0) + 4;  // ": " and CR LF
    return MHD_YES;
}

// Pull callback for streamed bodies. A positive count is sent as it is, 0 from the stream ends the
// body normally, and a negative value makes the library close the connection.
ssize_t readStream(void* cls, std::uint64_t, char* buffer, std::size_t size)
{
    auto* stream = static_cast<std::shared_ptr<WebStream>*>(cls);
    const ssize_t n = (*stream)->read(buffer, size);
    if (n > 0)
        return n;
    return n == 0 ? MHD_CONTENT_READER_END_OF_STREAM : MHD_CONTENT_READER_END_WITH_ERROR;
}

// Cleanup callback registered with the stream. It deletes the heap copy of the shared_ptr made in
// queueReply, which releases this response's hold on the stream.
void freeStream(void* cls)
{
    delete static_cast<std::shared_ptr<WebStream>*>(cls);
}

MHD_Result queueReply(MHD_Connection* connection, const WebReply& reply)
{
    MHD_Response* response = nullptr;
    if (reply.stream) {
        // The stream is held through a heap-allocated shared_ptr so the WebStream outlives the
        // WebReply until the library has finished the response. The size is unknown, so the
        // library reads in blocks of at most 4096 bytes until readStream reports the end.
        response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 4096, &readStream,
                                                     new std::shared_ptr<WebStream>(reply.stream), &freeStream);
    } else {
        // MUST_COPY makes the library take its own copy of the body, so the reply may be destroyed
        // as soon as this function returns.
        response = MHD_create_response_from_buffer(reply.body.size(), const_cast<char*>(reply.body.data()),
                                                   MHD_RESPMEM_MUST_COPY);
    }
    if (!response)
        return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    for (const auto& [name, value] : reply.headers)
        MHD_add_response_header(response, name.c_str(), value.c_str());
    const MHD_Result result = MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    // Queuing gave the connection its own reference, so dropping this one does not end the
    // response.
    MHD_destroy_response(response);
    return result;
}

// libmicrohttpd calls this several times for one request; *state is null on the first call, which
// comes once the headers have arrived.
MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                     const char*, const char*, std::size_t* uploadSize, void** state)
{
    const auto* server = static_cast<const WebServer*>(cls);
    const bool readOnly = std::strcmp(method, MHD_HTTP_METHOD_GET) == 0 ||
                          std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0;
    if (!readOnly) {
        // Answered at once: a body sent with it is never read.
        WebReply reply = plainReply(405, "Only GET and HEAD are served here.\n");
        reply.headers.emplace_back("Allow", "GET, HEAD");
        return queueReply(connection, reply);
    }
    // On the first call for a read-only request, mark the connection and return without answering,
    // as the library expects before any upload data.
    if (*state == nullptr) {
        *state = &gSeen;
        return MHD_YES;
    }
    // A later call still carrying upload bytes: setting the size to 0 tells the library they were
    // consumed, and it calls again until none are left.
    if (*uploadSize != 0) {
        *uploadSize = 0;  // a GET with a body: the body is ignored
        return MHD_YES;
    }
    // Only the final call, with no upload data left, gets here and builds the request.
    WebRequest request;
    request.method = method;
    request.path = url ? url : "";
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &addQueryValue, &request.query);
    std::size_t headerBytes = 0;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, &addHeaderSize, &headerBytes);
    return queueReply(connection, server->answer(request, headerBytes));
}

}  // namespace

WebReply plainReply(int status, const std::string& text)
{
    WebReply r;
    r.status = status;
    r.contentType = "text/plain; charset=utf-8";
    r.body = text;
    return r;
}

bool isLoopbackAddress(const std::string& address)
{
    in_addr v4{};
    if (::inet_pton(AF_INET, address.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, address.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// Writes address and port only after every check passes, and leaves address untouched when there
// is no host part, so "8073" sets only the port.
std::string parseHttpAddress(const std::string& text, std::string& address, int& port)
{
    std::string host;
    std::string portText = text;
    // A bracketed IPv6 host must be followed by ":PORT": "[::1]:8080" gives host "::1" and port
    // text "8080", while "[::1]" is refused.
    if (!text.empty() && text[0] == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return "--http wants [ADDRESS:]PORT, not '" + text + "'";
        host = text.substr(1, close - 1);
        portText = text.substr(close + 2);
    } else if (const std::size_t colon = text.rfind(':'); colon != std::string::npos) {
        host = text.substr(0, colon);
        portText = text.substr(colon + 1);
    }
    char* end = nullptr;
    // An empty port text maps to -1 so it fails the range check. A trailing non-digit, as in
    // "80x", leaves end on 'x' and is refused.
    const long value = portText.empty() ? -1 : std::strtol(portText.c_str(), &end, 10);
    if (value < 1 || value > 65535 || (end && *end != '\0'))
        return "--http wants a port 1..65535, not '" + portText + "'";
    if (!host.empty()) {
        in_addr v4{};
        in6_addr v6{};
        if (::inet_pton(AF_INET, host.c_str(), &v4) != 1 && ::inet_pton(AF_INET6, host.c_str(), &v6) != 1)
            return "--http wants a numeric address, not '" + host + "'";
        address = host;
    }
    port = static_cast<int>(value);
    return "";
}

WebServer::WebServer(WebServerOptions options, Handler handler)
    : options_(std::move(options)), handler_(std::move(handler))
{
}

WebServer::~WebServer()
{
    stop();
}

std::string WebServer::start()
{
    // Calling start on a running server succeeds without binding again.
    if (daemon_)
        return "";
    sockaddr_storage storage{};
    unsigned flags = MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    // IPv4 is tried first. Only an IPv6 literal adds MHD_USE_IPv6, so the daemon opens an IPv6
    // socket for the sockaddr_in6.
    if (::inet_pton(AF_INET, options_.address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<std::uint16_t>(options_.port));
    } else if (::inet_pton(AF_INET6, options_.address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<std::uint16_t>(options_.port));
        flags |= MHD_USE_IPv6;
    } else {
        return "not a numeric address: " + options_.address;
    }
    // MHD_OPTION_SOCK_ADDR supplies the listening address from storage. Each connection gets its
    // own thread with a 1 MiB stack, and with the defaults the memory pool is 4 × 8192 = 32768
    // bytes.
    daemon_ = MHD_start_daemon(
        flags, static_cast<std::uint16_t>(options_.port), nullptr, nullptr, &onRequest, this,
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&storage),
        MHD_OPTION_CONNECTION_LIMIT, options_.maxConnections,
        MHD_OPTION_CONNECTION_TIMEOUT, options_.idleSeconds,
        // The pool holds the request line and headers: longer ones are
        // refused by the library (414, 431) before any handler sees them.
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<std::size_t>(4 * options_.maxHeaderBytes),
        MHD_OPTION_THREAD_STACK_SIZE, static_cast<std::size_t>(1024 * 1024),
        MHD_OPTION_EXTERNAL_LOGGER, &quietLogger, nullptr,
        MHD_OPTION_END);
    if (!daemon_)
        return "cannot listen on " + options_.address + ":" + std::to_string(options_.port) + ": " +
               std::strerror(errno);
    // With port 0 the system picks a free port, and the bound one is read back so port() reports
    // it; when the library gives no info, the configured port is kept.
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    boundPort_ = info ? info->port : options_.port;
    return "";
}

void WebServer::stop()
{
    if (!daemon_)
        return;
    MHD_stop_daemon(daemon_);
    // Clearing the handle lets a second stop, such as the destructor's, return at once and lets
    // start run again.
    daemon_ = nullptr;
}

WebReply WebServer::answer(const WebRequest& request, std::size_t headerBytes) const
{
    // Counts the path plus each argument with 2 bytes for its "=" and separator, so
    // "/api/messages?since=5" counts 13 + 5 + 1 + 2 = 21 against maxTargetBytes.
    std::size_t target = request.path.size();
    for (const auto& [name, value] : request.query)
        target += name.size() + value.size() + 2;
    if (target > options_.maxTargetBytes)
        return plainReply(414, "The address is too long.\n");
    // headerBytes comes from addHeaderSize. Both limit checks answer without calling the handler.
    if (headerBytes > options_.maxHeaderBytes)
        return plainReply(431, "The request's headers are too long.\n");
    try {
        return handler_(request);
    } catch (const std::exception&) {
        // A handler's failure is one answer, never the server's end.
        return plainReply(500, "The station could not answer this.\n");
    }
}

}  // namespace veltrin
