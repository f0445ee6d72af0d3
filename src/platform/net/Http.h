#pragma once
// HTTP GET for game code (analytics hits, the more-apps descriptor and icons).
//
// Requests are fire-and-forget: Http::Get starts one and returns at once; the completion callback runs
// on the main thread in a later frame, when the engine's HttpClient polls its transfers (once per frame,
// before Update). There are no threads of our own: transfers advance only while frames run (or while
// HttpClient::pump is called). A handle lets a sequence wait without a callback:
//
//     HttpHandle h = Http::Get(url);
//     const HttpHandle* p = &h;
//     co_await Until([p] { return p->isDone(); });
//     if (h.response().ok) ...
//
// (Capture a pointer, not the handle: GCC 12 destroys a non-trivial copy captured by a lambda inside a
// coroutine twice, which releases the request early and leaves a garbage reply.)
//
// Only http and https are allowed (redirects included); TLS certificates and host names are verified.
// A reply larger than the size cap, a time-out or a transport error completes with ok = false and an
// error text; HTTP statuses outside 200..299 complete with ok = false, the status and the reply body.
// Requests still running when the engine shuts down are cancelled: their callbacks never run.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace hp {

/// The outcome of one request.
struct HttpResponse {
    bool ok = false;    ///< transfer complete and status 200..299
    long status = 0;    ///< HTTP status of the last reply; 0 when none arrived
    std::string body;   ///< reply body as received (kept for error statuses); empty when the transfer failed
    std::string error;  ///< empty when ok; otherwise why (transport error, "HTTP 404", ...)
};

struct HttpOptions {
    double timeoutSeconds = 10.0;    ///< real seconds for the whole transfer, connection included (> 0)
    size_t maxBodyBytes = 1u << 20;  ///< larger bodies fail with an error and are not delivered
    int maxRedirects = 5;            ///< redirects followed (0 = none); one more fails the request
};

using HttpCallback = std::function<void(const HttpResponse&)>;

namespace detail {
struct HttpRequestState;
}

/// Names a started request. Copies share the request; an empty handle reads as done and failed.
class HttpHandle {
public:
    HttpHandle() = default;
    explicit HttpHandle(std::shared_ptr<detail::HttpRequestState> s) : state_(std::move(s)) {}
    /// True once the response is final (also after cancel() or engine shutdown); true for an empty
    /// handle.
    bool isDone() const;
    /// The response; meaningful once isDone() (before that: ok = false, status 0, empty texts).
    const HttpResponse& response() const;
    /// The address requested; empty for an empty handle.
    const std::string& url() const;
    /// Stops the request: its callback will not run; the response becomes ok = false, error
    /// "cancelled". Nothing happens when it is already done.
    void cancel();

private:
    std::shared_ptr<detail::HttpRequestState> state_;
};

/// The engine's HTTP client (one per engine, an EngineSystem). Callbacks run in beforeUpdate.
class HttpClient final : public EngineSystem {
public:
    explicit HttpClient(Engine& engine);
    /// Cancels every unfinished request (callbacks not run).
    ~HttpClient() override;

    /// Starts a GET of `url`; `onDone` (may be empty) receives the response in a later frame. A URL
    /// that is empty, not http/https or malformed completes (in a later frame) with ok = false and an
    /// error naming the reason; so does a request that cannot be set up.
    HttpHandle get(const std::string& url, HttpCallback onDone = {}, const HttpOptions& options = {});
    /// Requests started and not yet delivered to their callbacks.
    size_t pending() const;
    /// Advances transfers for up to `maxRealSeconds` of wall time, or until none is running, without
    /// delivering anything: finished requests are delivered by the next frame as usual. Scripts and
    /// tests use it to let real sockets catch up with frames that run faster than real time. Returns
    /// true when no transfer is still running.
    bool pump(double maxRealSeconds);

    void beforeUpdate() override;

    /// The current engine's client, or nullptr.
    static HttpClient* current();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class Http {
public:
    /// HttpClient::get on the current engine. With no engine running: logs an error and returns an
    /// empty handle (done, failed); the callback never runs.
    static HttpHandle Get(const std::string& url, HttpCallback onDone = {}, const HttpOptions& options = {});
};

}  // namespace hp
