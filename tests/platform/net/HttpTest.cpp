// The HTTP client against the loopback test server: delivery in a later frame, statuses, the size cap,
// time-outs, redirects, refused addresses, cancellation and shutdown.

#include "platform/net/Http.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/app/Log.h"
#include "platform/net/LocalHttpServer.h"

namespace hp {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Sends requests through Http::Get to a server on the loopback interface and checks what reaches
// the callback and the handle. A request advances in two stages: pump lets the sockets work, and a
// later engine step delivers the finished result. The fixture gives each test its own engine,
// server and temporary root folder. Tests that only need the outcome use fetch, which repeats both
// stages; those about timing call pump and step themselves.
const std::string kSite = std::string(HP_TEST_DATA) + "/net/site";

// A port on which nothing listens: bound once to get it from the system, then closed.
int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which asks the system to pick a free one.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    // getsockname has replaced the 0 with the chosen port, in network byte order.
    return ntohs(a.sin_port);
}

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the XXXXXX in place, so it needs a writable string, and root_ can be
        // set only after the call.
        std::string tmpl = (fs::temp_directory_path() / "hp-http-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        EngineOptions opts;
        opts.root = root_;
        opts.seed = 1;
        engine_ = std::make_unique<Engine>(opts);
        server_ = std::make_unique<LocalHttpServer>(kSite);
        ASSERT_TRUE(server_->running()) << server_->error();
        client_ = engine_->system<HttpClient>();
        ASSERT_NE(client_, nullptr);
    }
    void TearDown() override {
        // The engine goes first, ending its transfers while the server still exists; the folder it
        // used as root goes last. In the shutdown test the engine is already gone and this reset
        // does nothing.
        engine_.reset();
        server_.reset();
        fs::remove_all(root_);
    }

    struct Result {
        HttpResponse response;
        int calls = 0;
        double seconds = 0;  // wall time until delivery
    };
    // Requests `url` and runs frames, letting the sockets catch up between them, until the callback ran
    // (at most 5 s of wall time).
    Result fetch(const std::string& url, const HttpOptions& options = {}) {
        Result r;
        auto start = Clock::now();
        Http::Get(
            url,
            [&](const HttpResponse& resp) {
                r.response = resp;
                ++r.calls;
            },
            options);
        // Each round needs both calls: pump alone never runs the callback, and the step is what
        // delivers.
        while (r.calls == 0 && Clock::now() - start < std::chrono::seconds(5)) {
            client_->pump(0.05);
            engine_->step();
        }
        // Taken before the two extra frames so they do not count towards the measured time.
        r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        engine_->frames(2);  // a second delivery would show here
        return r;
    }
    std::string url(const std::string& path) const { return server_->baseUrl() + path; }

    fs::path root_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<LocalHttpServer> server_;
    // Obtained from the engine, so it must not be used after engine_ is reset.
    HttpClient* client_ = nullptr;
};

TEST_F(HttpTest, DeliversBodyAndStatusInALaterFrameOnly) {
    bool called = false;
    HttpResponse got;
    HttpHandle h = Http::Get(url("/hello.txt?cd=Main%20Menu"), [&](const HttpResponse& r) {
        called = true;
        got = r;
    });
    // Get returns before the request is complete, so a caller can store the handle before its
    // callback runs.
    EXPECT_FALSE(h.isDone());
    // The transfer completes while pumping, but nothing is delivered outside a frame.
    EXPECT_TRUE(client_->pump(5.0));
    EXPECT_FALSE(called);
    EXPECT_FALSE(h.isDone());
    // A finished transfer still counts as pending until a frame has delivered it.
    EXPECT_EQ(client_->pending(), 1u);
    engine_->step();
    ASSERT_TRUE(called);
    EXPECT_TRUE(h.isDone());
    EXPECT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, "hello from the loopback server\n");
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(h.response().body, got.body);
    EXPECT_EQ(client_->pending(), 0u);
    auto lines = server_->requestLines();
    ASSERT_EQ(lines.size(), 1u);
    // The query arrives as it was written, with %20 neither decoded nor encoded a second time.
    EXPECT_EQ(lines[0], "GET /hello.txt?cd=Main%20Menu HTTP/1.1");
}

TEST_F(HttpTest, FailuresCompleteWithStatusAndErrorText) {
    // 1u << 20 is 1048576, the limit quoted by the rows with default options, so rows passing it
    // keep the default cap.
    auto opts = [](double timeout, size_t cap, int redirects) {
        HttpOptions o;
        o.timeoutSeconds = timeout;
        o.maxBodyBytes = cap;
        o.maxRedirects = redirects;
        return o;
    };
    const HttpOptions defaults;
    // The rows test both sides of each limit: 1000 bytes pass a cap of 1000 and 1001 fail, two
    // redirects pass a limit of 2 and three fail. Status shows how far a failed request got: 0
    // when no usable reply came, 200 or 302 when a status had already been received. Cut-off
    // replies deliver an empty body, whereas a 404 keeps its text.
    struct Case {
        std::string path;  // appended to the server's address unless it has a scheme
        HttpOptions options;
        bool ok;
        long status;
        std::string error;  // substring of the error; "" = no error
        std::string body;
    } cases[] = {
        {"/missing.json", defaults, false, 404, "HTTP 404", "not found"},
        {"/__slow/3000", opts(0.3, 1u << 20, 5), false, 0, "timed out after 0.3 s", ""},
        {"/__huge/2000000", defaults, false, 200, "larger than the limit of 1048576 bytes", ""},
        {"/__huge/2000000?nolength", defaults, false, 200, "larger than the limit of 1048576 bytes", ""},
        {"/__huge/1000", opts(10, 1000, 5), true, 200, "", std::string(1000, 'x')},
        {"/__huge/1001?nolength", opts(10, 1000, 5), false, 200, "larger than the limit of 1000 bytes", ""},
        {"/__redirect/2", opts(10, 1u << 20, 2), true, 200, "", "arrived"},
        {"/__redirect/3", opts(10, 1u << 20, 2), false, 302, "more than 2 redirects", ""},
        {"http://127.0.0.1:" + std::to_string(closedPort()) + "/x", defaults, false, 0, "onnect", ""},
        {"/__garbage", defaults, false, 0, "the reply is not HTTP", ""},
        {"/__reset", defaults, false, 0, "the connection was reset", ""},
        {"/__trickle/50", opts(0.3, 1u << 20, 5), false, 200, "timed out after 0.3 s", ""},
        {"/__redirect-to?ftp%3A%2F%2F127.0.0.1%2Fx", defaults, false, 302, "redirect refused", ""},
        {"/__redirect-to?file%3A%2F%2F%2Fetc%2Fpasswd", defaults, false, 302, "redirect refused", ""},
    };
    for (const Case& c : cases) {
        // Only the closed-port row has a literal "://"; the redirect-to rows carry theirs
        // percent-encoded and so still get the server's address in front.
        std::string u = c.path.find("://") == std::string::npos ? url(c.path) : c.path;
        Result r = fetch(u, c.options);
        SCOPED_TRACE(u);
        ASSERT_EQ(r.calls, 1);
        EXPECT_EQ(r.response.ok, c.ok);
        EXPECT_EQ(r.response.status, c.status);
        if (c.error.empty()) {
            EXPECT_EQ(r.response.error, "");
        } else {
            EXPECT_NE(r.response.error.find(c.error), std::string::npos) << r.response.error;
        }
        EXPECT_EQ(r.response.body, c.body);
        // rfind from position 0 can match only at the start, making this a prefix test that
        // selects the two rows with a 0.3 s limit.
        if (c.error.rfind("timed out", 0) == 0) {
            EXPECT_LT(r.seconds, 2.0);  // not the slow reply's 3 s
        }
    }
}

TEST_F(HttpTest, RefusesOtherSchemesWithoutSendingAnything) {
    // Covers an upper-case scheme, an address with no scheme and an empty string, which has its
    // own error text.
    for (std::string u : {"ftp://127.0.0.1/hello.txt", "file:///etc/hostname", "FILE:///etc/hostname",
                          "127.0.0.1/hello.txt", ""}) {
        Result r = fetch(u);
        SCOPED_TRACE(u);
        ASSERT_EQ(r.calls, 1);
        EXPECT_FALSE(r.response.ok);
        EXPECT_EQ(r.response.status, 0);
        EXPECT_NE(r.response.error.find(u.empty() ? "empty URL" : "only http and https"), std::string::npos)
            << r.response.error;
    }
    // An empty request log shows that the refusal came before anything was sent to the server.
    EXPECT_TRUE(server_->requestLines().empty());
}

// The test server never answers with a file outside its folder (raw requests: clients tidy ".." away).
TEST_F(HttpTest, ServerStaysInsideItsFolder) {
    // Sends the target exactly as given and returns just the status line. A failed connection
    // gives an empty string, which matches none of the expectations below.
    auto rawGet = [&](const std::string& target) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(server_->port()));
        std::string reply;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            std::string req = "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n";
            ::send(fd, req.data(), req.size(), 0);
            char buf[512];
            // Reads until recv returns 0 or an error, so it depends on the server closing the
            // connection after its reply.
            for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
                reply.append(buf, static_cast<size_t>(n));
        }
        ::close(fd);
        return reply.substr(0, reply.find("\r\n"));
    };
    EXPECT_EQ(rawGet("/hello.txt"), "HTTP/1.1 200 OK");
    EXPECT_EQ(rawGet("/../../image/solid-16x8.jpg"), "HTTP/1.1 404 Not Found");
    // The same climb with the dots percent-encoded, which would get through if the path were
    // checked only before decoding.
    EXPECT_EQ(rawGet("/%2e%2e/%2e%2e/image/solid-16x8.jpg"), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(rawGet("/"), "HTTP/1.1 404 Not Found");
}

TEST_F(HttpTest, CancelledAndShutDownRequestsNeverCallBack) {
    // The three requests end in different states: cancelled by hand, still running at shutdown,
    // and received but not yet delivered. None may raise this count.
    int calls = 0;
    HttpHandle cancelled = Http::Get(url("/__slow/2000"), [&](const HttpResponse&) { ++calls; });
    HttpHandle atShutdown = Http::Get(url("/__slow/2000"), [&](const HttpResponse&) { ++calls; });
    HttpHandle finishedUndelivered = Http::Get(url("/hello.txt"), [&](const HttpResponse&) { ++calls; });
    engine_->step();
    cancelled.cancel();
    // Cancelling completes the handle at once, with no frame in between.
    EXPECT_TRUE(cancelled.isDone());
    EXPECT_EQ(cancelled.response().error, "cancelled");
    // No step follows this pump, so the small file's result is still undelivered when the engine
    // goes.
    client_->pump(0.5);  // the small file arrives; the slow one is still running
    engine_.reset();
    EXPECT_EQ(calls, 0);
    // Handles outlive the engine and can still be asked for their outcome.
    EXPECT_TRUE(atShutdown.isDone());
    EXPECT_EQ(atShutdown.response().error, "cancelled");
    EXPECT_TRUE(finishedUndelivered.isDone());
    // A handle that was never tied to a request also answers, with a response that is not ok.
    EXPECT_EQ(HttpHandle().response().ok, false);
}

TEST_F(HttpTest, ACallbackMayStartTheNextRequest) {
    std::vector<std::string> bodies;
    Http::Get(url("/hello.txt"), [&](const HttpResponse& first) {
        bodies.push_back(first.body);
        Http::Get(url("/__redirect/0"), [&](const HttpResponse& second) { bodies.push_back(second.body); });
        // Thrown after the second request has started, so that request must survive the failure of
        // the callback that made it.
        throw std::runtime_error("callback trouble");  // logged; the client goes on
    });
    // Bounded at 200 rounds, about 10 s if each pump uses its full 0.05 s, so a lost request fails
    // the test instead of hanging it.
    for (int i = 0; i < 200 && bodies.size() < 2; ++i) {
        client_->pump(0.05);
        engine_->step();
    }
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[1], "arrived");
    EXPECT_TRUE(engine_->capturedLog().contains("callback trouble"));
}

}  // namespace
}  // namespace hp
