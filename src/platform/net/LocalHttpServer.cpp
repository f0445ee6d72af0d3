/*
 * Runs a small HTTP/1.1 server on threads of its own: one thread accepts connections on a loopback
 * socket, and each connection gets a worker that reads a request head, records its first line,
 * answers and closes. The constructor finishes the socket setup before it starts the accepting
 * thread, so a failure leaves an object without threads that only reports its error. Workers share
 * the recorded lines and the worker list under one mutex, and a condition variable cuts delayed
 * replies short. The destructor depends on its order: raise the stop flag, wake the waiters, join
 * the acceptor, join the workers, close the listening socket.
 */
#include "platform/net/LocalHttpServer.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace hp {

namespace fs = std::filesystem;

namespace {

// Also bounds how late an idle accept or read loop notices the flag, since each poll returns after
// at most this time.
constexpr int kPollMs = 50;  // how often blocked threads look at the stop flag
constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr size_t kMaxHugeBytes = 64u << 20;
constexpr int kReadTimeoutMs = 5000;

const char* reasonOf(int code) {
    switch (code) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// The match is case-sensitive, so "a.PNG" is sent as application/octet-stream.
std::string contentTypeOf(const fs::path& p) {
    std::string ext = p.extension().string();
    if (ext == ".json") return "application/json";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    if (ext == ".html") return "text/html; charset=utf-8";
    return "application/octet-stream";
}

// Decodes "%XX" pairs and copies everything else, so "a%20b" becomes "a b", while an incomplete or
// non-hex escape such as "100%" stays as it is. A '+' is not turned into a space.
std::string percentDecode(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // i + 2 must still be a valid index, so an escape cut off by the end of the text is copied
        // literally. The unsigned char casts are needed because isxdigit is undefined for negative
        // values.
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Accepts plain decimal digits only; a sign, a space or an empty text gives the fallback. The
// limit of 12 digits keeps v within a 64-bit long.
long parseNumber(std::string_view s, long fallback) {
    if (s.empty() || s.size() > 12) return fallback;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return fallback;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

// root, listenFd, port and error are written by the constructor before the acceptor starts and
// only read while threads run, so they need no lock.
struct LocalHttpServer::Impl {
    std::string root;
    int listenFd = -1;
    int port = 0;
    std::string error;
    std::atomic<bool> stop{false};
    std::atomic<int> busy{0};
    std::thread acceptor;

    mutable std::mutex mutex;  // guards lines and workers; with wake, ends slow waits on stop
    std::condition_variable wake;
    std::vector<std::string> lines;
    struct Worker {
        std::thread thread;
        // Lives on the heap and is shared with the thread, because the Worker itself moves when
        // the vector grows or is compacted.
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::vector<Worker> workers;

    void acceptLoop() {
        while (!stop) {
            pollfd p{listenFd, POLLIN, 0};
            if (::poll(&p, 1, kPollMs) <= 0) continue;
            int fd = ::accept(listenFd, nullptr, nullptr);
            if (fd < 0) continue;
            auto finished = std::make_shared<std::atomic<bool>>(false);
            // Counted before the thread exists, so busy() has no gap between accepting a
            // connection and serving it.
            ++busy;
            std::lock_guard lock(mutex);
            // Finished threads are collected when a new connection arrives; the last ones stay in
            // the list until the destructor joins them.
            reapFinished();
            workers.push_back({std::thread([this, fd, finished] {
                                   serve(fd);
                                   ::close(fd);
                                   --busy;
                                   *finished = true;
                               }),
                               finished});
        }
    }

    // Joins the connection threads that are done (with the mutex held).
    void reapFinished() {
        // The flag is the last thing a worker sets, after it is done with the mutex, so joining
        // here while holding the mutex cannot deadlock.
        for (auto& w : workers)
            if (*w.finished && w.thread.joinable()) w.thread.join();
        // Only joined entries may go: destroying a std::thread that is still joinable terminates
        // the program.
        std::erase_if(workers, [](const Worker& w) { return !w.thread.joinable(); });
    }

    // Repeats partial sends until everything is written. It returns false when the peer fails or
    // the stop flag ends the loop early, and callers then give up on the connection.
    bool sendAll(int fd, const char* data, size_t len) {
        while (len > 0 && !stop) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, kPollMs) <= 0) continue;
            // MSG_NOSIGNAL turns a write to a closed connection into an error result; without it
            // SIGPIPE would end the whole process.
            ssize_t n = ::send(fd, data, len, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                return false;
            }
            data += n;
            len -= static_cast<size_t>(n);
        }
        return len == 0;
    }

    void reply(int fd, bool head, int code, const std::string& body, const std::string& type = "text/plain",
               const std::string& extraHeaders = "") {
        std::string h = fmt::format(
            "HTTP/1.1 {} {}\r\nContent-Type: {}\r\nContent-Length: {}\r\nConnection: close\r\n{}\r\n", code,
            reasonOf(code), type, body.size(), extraHeaders);
        // A HEAD reply ends after the headers, but Content-Length still gives the size the GET
        // body would have.
        if (!sendAll(fd, h.data(), h.size()) || head) return;
        sendAll(fd, body.data(), body.size());
    }

    void serve(int fd) {
        std::string in;
        // One deadline covers the whole request head, so a client sending a byte now and then
        // cannot extend it.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
        while (in.find("\r\n\r\n") == std::string::npos) {
            if (stop || in.size() > kMaxHeaderBytes || std::chrono::steady_clock::now() > deadline) return;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, kPollMs) <= 0) continue;
            char buf[4096];
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            // Zero means the peer closed before finishing its head; such a request is neither
            // answered nor recorded.
            if (n <= 0) return;
            in.append(buf, static_cast<size_t>(n));
        }
        std::string line = in.substr(0, in.find("\r\n"));
        {
            // The line is stored before it is checked, so requests that end in 400 or 405 are
            // listed too. The lock is held for the push alone, because the slow endpoints take the
            // same mutex.
            std::lock_guard lock(mutex);
            lines.push_back(line);
        }
        std::istringstream ls(line);
        std::string method, target, version;
        ls >> method >> target >> version;
        bool head = method == "HEAD";
        if (target.empty() || target[0] != '/') return reply(fd, head, 400, "bad request");
        if (method != "GET" && !head) return reply(fd, head, 405, "only GET and HEAD");

        std::string query;
        std::string path = target;
        // Only the first '?' separates; later ones stay part of the query.
        if (size_t q = path.find('?'); q != std::string::npos) {
            query = path.substr(q + 1);
            path = path.substr(0, q);
        }
        auto arg = [&](std::string_view prefix) { return std::string_view(path).substr(prefix.size()); };

        if (path.rfind("/__slow/", 0) == 0) {
            long ms = parseNumber(arg("/__slow/"), 2000);
            if (ms > 10000) ms = 2000;
            std::unique_lock lock(mutex);
            // Waiting releases the mutex, so other connections go on meanwhile. The predicate
            // covers spurious wakeups and a stop raised before the wait began.
            wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stop.load(); });
            lock.unlock();
            if (!stop) reply(fd, head, 200, "slow");
            return;
        }
        if (path.rfind("/__huge/", 0) == 0) {
            size_t bytes =
                static_cast<size_t>(std::min<long>(parseNumber(arg("/__huge/"), 0), kMaxHugeBytes));
            // Matches "nolength" anywhere in the query, with or without a value.
            bool withLength = query.find("nolength") == std::string::npos;
            std::string h =
                "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n";
            if (withLength) h += fmt::format("Content-Length: {}\r\n", bytes);
            h += "\r\n";
            if (!sendAll(fd, h.data(), h.size()) || head) return;
            std::string chunk(64 * 1024, 'x');
            // One buffer is sent repeatedly with a shorter last piece: 100000 bytes go out as
            // 65536 and then 34464.
            for (size_t sent = 0; sent < bytes;) {
                size_t n = std::min(chunk.size(), bytes - sent);
                if (!sendAll(fd, chunk.data(), n)) return;
                sent += n;
            }
            return;
        }
        if (path.rfind("/__redirect/", 0) == 0) {
            // "/__redirect/2" leads to 1, then 0, then "arrived", which makes two redirects. Text
            // that is no number counts as 0 and arrives at once.
            long n = parseNumber(arg("/__redirect/"), 0);
            if (n <= 0) return reply(fd, head, 200, "arrived");
            return reply(fd, head, 302, "moved", "text/plain",
                         fmt::format("Location: /__redirect/{}\r\n", n - 1));
        }
        if (path.rfind("/__status/", 0) == 0) {
            long code = parseNumber(arg("/__status/"), 500);
            if (code < 200 || code > 599) code = 500;
            return reply(fd, head, static_cast<int>(code), "status " + std::to_string(code));
        }
        if (path == "/__garbage") {
            // Bytes that are no HTTP reply at all.
            const std::string junk = "SSH-2.0-OpenSSH_9.2\r\n\x01\x02garbage, not a status line\r\n\r\n";
            sendAll(fd, junk.data(), junk.size());
            return;
        }
        // Lingering for zero seconds makes the close that follows serve() drop the connection with
        // a RST instead of the normal FIN.
        if (path == "/__reset") {
            // The connection is reset (RST) instead of answered.
            linger l{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            return;
        }
        if (path.rfind("/__trickle/", 0) == 0) {
            // A 200 reply whose 64-byte body comes one byte every MS milliseconds (0..1000; else 100).
            long ms = parseNumber(arg("/__trickle/"), 100);
            if (ms > 1000) ms = 100;
            std::string h =
                "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 64\r\nConnection: "
                "close\r\n\r\n";
            if (!sendAll(fd, h.data(), h.size()) || head) return;
            for (int i = 0; i < 64; ++i) {
                std::unique_lock lock(mutex);
                if (wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stop.load(); })) return;
                // Unlocked before sending, so a slow client does not hold up the threads that need
                // the mutex.
                lock.unlock();
                if (!sendAll(fd, "t", 1)) return;
            }
            return;
        }
        if (path == "/__redirect-to") {
            // 302 to the address given as the query (percent-encoded), whatever its scheme.
            return reply(fd, head, 302, "moved", "text/plain",
                         fmt::format("Location: {}\r\n", percentDecode(query)));
        }
        // Decoding comes before the folder check, so "%2e%2e" is judged as "..".
        std::string rel = percentDecode(path.substr(1));
        std::error_code ec;
        fs::path base = fs::weakly_canonical(root, ec);
        fs::path file = fs::weakly_canonical(base / rel, ec);
        // Compares whole path components after links and ".." are resolved. With base /srv/data,
        // /srv/data2/x differs at the last base component and gets 404, which a plain text prefix
        // test would let through.
        auto [b, f] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
        bool inside = !ec && b == base.end() && rel.find('\0') == std::string::npos;
        if (!inside || !fs::is_regular_file(file, ec)) return reply(fd, head, 404, "not found");
        std::ifstream fin(file, std::ios::binary);
        std::stringstream body;
        // An empty file sets the stream's fail bit here, but str() is still empty, so the reply is
        // a 200 of length 0.
        body << fin.rdbuf();
        reply(fd, head, 200, body.str(), contentTypeOf(file));
    }
};

LocalHttpServer::LocalHttpServer(std::string root) : impl_(std::make_unique<Impl>()) {
    impl_->root = std::move(root);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        impl_->error = fmt::format("socket: {}", std::strerror(errno));
        return;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname below reads back which one it was.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        // The message is built before close(), which may change errno.
        impl_->error = fmt::format("cannot listen on 127.0.0.1: {}", std::strerror(errno));
        ::close(fd);
        return;
    }
    impl_->listenFd = fd;
    impl_->port = ntohs(addr.sin_port);
    impl_->acceptor = std::thread([this] { impl_->acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer() {
    {
        // Raising the flag under the mutex means a worker cannot test it, miss the notification
        // and then sleep for its full delay.
        std::lock_guard lock(impl_->mutex);
        impl_->stop = true;
    }
    impl_->wake.notify_all();
    if (impl_->acceptor.joinable()) impl_->acceptor.join();
    // The acceptor is gone, so the list no longer changes.
    for (auto& w : impl_->workers)
        if (w.thread.joinable()) w.thread.join();
    if (impl_->listenFd >= 0) ::close(impl_->listenFd);
}

bool LocalHttpServer::running() const {
    return impl_->listenFd >= 0;
}

int LocalHttpServer::port() const {
    return impl_->port;
}

std::string LocalHttpServer::baseUrl() const {
    return running() ? fmt::format("http://127.0.0.1:{}", impl_->port) : std::string();
}

const std::string& LocalHttpServer::error() const {
    return impl_->error;
}

std::vector<std::string> LocalHttpServer::requestLines() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lines;
}

// Plain, case-sensitive substring search; an empty text matches as soon as one line is recorded.
bool LocalHttpServer::received(std::string_view text) const {
    std::lock_guard lock(impl_->mutex);
    for (auto& l : impl_->lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

int LocalHttpServer::busy() const {
    return impl_->busy;
}

}  // namespace hp
