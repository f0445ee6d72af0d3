#pragma once
// A small HTTP/1.1 server on the loopback interface for tests and automation scripts (`http serve
// DIR`): it serves the files of one folder, records every request line it receives, and offers a few
// test endpoints. It is never used by the game itself.
//
// It runs on threads of its own (one accepting, one per connection), the one place in the program that
// does: the engine's main thread stays free to drive the HTTP client frame by frame while the server
// answers in real time. Everything public is safe to call from the main thread while it runs.
//
// Endpoints (GET and HEAD; other methods get 405; every reply closes its connection):
//   /PATH                the file DIR/PATH (query ignored); 404 when missing, not a regular file, or
//                        when PATH would leave DIR ("..").
//   /__slow/MS           replies "slow" after MS milliseconds (0..10000; anything else: 2000). Stopping
//                        the server ends the wait at once.
//   /__huge/BYTES        replies BYTES bytes of 'x' (up to 64 MiB) with a Content-Length;
//                        "/__huge/BYTES?nolength" sends them without one (the end is the connection's
//                        close).
//   /__redirect/N        N > 0: 302 to /__redirect/(N-1); 0: 200 "arrived".
//   /__redirect-to?URL   302 to URL (percent-encoded in the query), any scheme.
//   /__trickle/MS        200 with a 64-byte body sent one byte every MS milliseconds (0..1000).
//   /__status/CODE       a reply with that status (200..599; else 500).
//   /__garbage           bytes that are not an HTTP reply.
//   /__reset             no reply: the connection is reset.

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hp {

class LocalHttpServer {
public:
    /// Starts serving `root` on 127.0.0.1 at a free port. On failure running() is false and error()
    /// says why; nothing throws.
    explicit LocalHttpServer(std::string root);
    /// Stops accepting, ends every connection (slow replies included) and joins its threads.
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool running() const;
    /// The port (0 when not running).
    int port() const;
    /// "http://127.0.0.1:PORT" (no trailing slash); empty when not running.
    std::string baseUrl() const;
    /// Why the server is not running; empty when it is.
    const std::string& error() const;
    /// Every request line received ("GET /collect?v=1 HTTP/1.1"), in arrival order. A line is recorded
    /// before its reply is sent.
    std::vector<std::string> requestLines() const;
    /// True when any recorded request line contains `text`.
    bool received(std::string_view text) const;
    /// Connections accepted whose reply has not been completely sent yet.
    int busy() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace hp
