/*
 * Runs GET requests on one libcurl multi handle. Each request is a state block shared by the
 * client's lists and its HttpHandle copies. get puts it in running, or straight into finished when
 * it refuses; collect moves ended transfers to finished with their response; beforeUpdate then
 * marks them done and calls the callbacks. Cancelling only changes the state block, and the curl
 * handle is freed later by dropCancelled, so each pass over the transfers begins with that call.
 */
#include "platform/net/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>

#include "platform/app/Log.h"

namespace hp {

namespace detail {

// While easy is set, curl holds raw pointers to this block and its errorBuffer, so it must outlive
// the easy handle. The entry in running guarantees that.
struct HttpRequestState {
    std::string url;
    HttpOptions options;
    HttpCallback callback;
    HttpResponse response;
    bool done = false;       // final response visible to the handle (set at delivery or cancel)
    bool cancelled = false;  // cancel() was called
    bool overflow = false;   // the body went over the size cap
    CURL* easy = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

}  // namespace detail

using State = detail::HttpRequestState;

namespace {

// Static, because HttpHandle::response returns a reference that must outlive the call.
const HttpResponse& emptyResponse() {
    static const HttpResponse r{false, 0, "", "no request"};
    return r;
}

void ensureCurlGlobal() {
    // The static initialiser runs once per process, however many clients are created.
    static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    if (!initialised) log::Error("http: libcurl could not be initialised");
}

std::string schemeOf(const std::string& url) {
    size_t p = url.find("://");
    if (p == std::string::npos) return "";
    std::string s = url.substr(0, p);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The address without its query or fragment, for log lines (queries may carry identifiers).
std::string loggableUrl(const std::string& url) {
    size_t p = url.find_first_of("?#");
    return p == std::string::npos ? url : url.substr(0, p) + "?...";
}

// Called by curl for each piece of the body. The size is tested before appending, so the body
// never exceeds the cap: with a cap of 10 and 8 bytes held, 2 more fit, but 3 abort the transfer.
size_t onBodyData(char* data, size_t size, size_t count, void* user) {
    auto* s = static_cast<State*>(user);
    size_t len = size * count;
    if (s->response.body.size() + len > s->options.maxBodyBytes) {
        // curl reports the abort only as CURLE_WRITE_ERROR; this flag lets describe name the real
        // cause.
        s->overflow = true;
        return 0;  // any count other than len aborts the transfer
    }
    s->response.body.append(data, len);
    return len;
}

// Cases that break out of the switch end at the last line, which prefers curl's detailed message
// for this transfer to the generic text for the code.
std::string describe(CURLcode code, const State& s) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return fmt::format("timed out after {:g} s", s.options.timeoutSeconds);
        case CURLE_FILESIZE_EXCEEDED:
            return fmt::format("reply larger than the limit of {} bytes", s.options.maxBodyBytes);
        case CURLE_WRITE_ERROR:
            if (s.overflow)
                return fmt::format("reply larger than the limit of {} bytes", s.options.maxBodyBytes);
            break;
        case CURLE_TOO_MANY_REDIRECTS:
            return fmt::format("more than {} redirects", s.options.maxRedirects);
        case CURLE_UNSUPPORTED_PROTOCOL:
            // The address's own scheme is checked before the request starts, so here it is either a
            // reply that is not HTTP at all (curl takes it for HTTP/0.9) or a redirect elsewhere.
            if (std::string_view(s.errorBuffer).find("HTTP/0.9") != std::string_view::npos)
                return "the reply is not HTTP";
            return "redirect refused: only http and https, and https only to https";
        case CURLE_WEIRD_SERVER_REPLY:
            return "the reply is not HTTP";
        case CURLE_GOT_NOTHING:
            return "the server closed the connection without a reply";
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            return "the connection was reset or broke off";
        case CURLE_PARTIAL_FILE:
            return "the reply ended before its announced length";
        case CURLE_COULDNT_RESOLVE_HOST:
            return "the host name cannot be resolved";
        case CURLE_COULDNT_CONNECT:
            return "cannot connect to the server";
        default:
            break;
    }
    return s.errorBuffer[0] ? std::string(s.errorBuffer) : std::string(curl_easy_strerror(code));
}

}  // namespace

// ---- HttpHandle ----

bool HttpHandle::isDone() const {
    return !state_ || state_->done;
}

const HttpResponse& HttpHandle::response() const {
    return state_ ? state_->response : emptyResponse();
}

const std::string& HttpHandle::url() const {
    static const std::string none;
    return state_ ? state_->url : none;
}

// Leaves the easy handle alone, since a handle has no access to the multi it belongs to. A
// transfer that has ended but is not yet delivered can still be cancelled, and its response is
// then replaced. Clearing the callback also frees what it captured.
void HttpHandle::cancel() {
    if (!state_ || state_->done) return;
    state_->cancelled = true;
    state_->done = true;
    state_->callback = nullptr;
    state_->response = HttpResponse{false, 0, "", "cancelled"};
}

// ---- HttpClient ----

struct HttpClient::Impl {
    CURLM* multi = nullptr;
    std::vector<std::shared_ptr<State>> running;   // easy handles in the multi
    std::vector<std::shared_ptr<State>> finished;  // awaiting delivery in the next frame

    // An easy handle must leave the multi before it is cleaned up. The null check makes a second
    // call, or a call on a refused request, do nothing.
    void release(State& s) {
        if (!s.easy) return;
        curl_multi_remove_handle(multi, s.easy);
        curl_easy_cleanup(s.easy);
        s.easy = nullptr;
    }

    // Releases before erasing: the list may hold the last reference, and curl must not keep
    // pointers into a destroyed block.
    void dropCancelled() {
        for (auto& s : running)
            if (s->cancelled) release(*s);
        std::erase_if(running, [](const auto& s) { return s->cancelled; });
        std::erase_if(finished, [](const auto& s) { return s->cancelled; });
    }

    // Moves transfers that ended into `finished` with their final response.
    void collect() {
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
            if (m->msg != CURLMSG_DONE) continue;
            State* raw = nullptr;
            curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &raw);
            // curl hands back only the raw pointer, so the list is searched for the shared_ptr
            // that owns it.
            auto it = std::find_if(running.begin(), running.end(), [&](auto& s) { return s.get() == raw; });
            if (it == running.end()) continue;
            std::shared_ptr<State> s = *it;
            running.erase(it);
            // The message and the status must both be read before release, which invalidates them.
            CURLcode code = m->data.result;
            curl_easy_getinfo(s->easy, CURLINFO_RESPONSE_CODE, &s->response.status);
            HttpResponse& r = s->response;
            if (code != CURLE_OK) {
                // The status survives a failed transfer: a 200 whose body breaks the cap ends with
                // ok = false, status 200 and an empty body.
                r.ok = false;
                r.error = describe(code, *s);
                r.body.clear();
            } else {
                // A 404 is a completed transfer: ok is false and the error is "HTTP 404", but the
                // body stays.
                r.ok = r.status >= 200 && r.status < 300;
                if (!r.ok) r.error = fmt::format("HTTP {}", r.status);
            }
            if (!r.ok) log::Info("http: GET {} failed: {}", loggableUrl(s->url), r.error);
            release(*s);
            finished.push_back(std::move(s));
        }
    }

    void perform() {
        int still = 0;
        curl_multi_perform(multi, &still);
        collect();
    }
};

HttpClient::HttpClient(Engine&) : impl_(std::make_unique<Impl>()) {
    ensureCurlGlobal();
    impl_->multi = curl_multi_init();
    if (!impl_->multi) log::Error("http: no transfer handle could be created; every request will fail");
}

// Easy handles go before the multi they belong to. Handles held elsewhere keep their state blocks
// and read as done afterwards.
HttpClient::~HttpClient() {
    for (auto& s : impl_->running) {
        impl_->release(*s);
        HttpHandle(s).cancel();
    }
    for (auto& s : impl_->finished) {
        s->done = true;  // the response stands; only its delivery is dropped
        s->callback = nullptr;
    }
    if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

HttpHandle HttpClient::get(const std::string& url, HttpCallback onDone, const HttpOptions& options) {
    auto s = std::make_shared<State>();
    s->url = url;
    s->options = options;
    s->callback = std::move(onDone);
    // A refusal goes through finished like a normal result, so the callback never runs inside get.
    auto refuse = [&](std::string why) {
        log::Warning("http: GET {} refused: {}", loggableUrl(url), why);
        s->response = HttpResponse{false, 0, "", std::move(why)};
        impl_->finished.push_back(s);
        return HttpHandle(s);
    };
    if (url.empty()) return refuse("empty URL");
    std::string scheme = schemeOf(url);
    if (scheme != "http" && scheme != "https") return refuse("scheme not allowed: only http and https");
    // Written as a negation so that NaN is refused too.
    if (!(options.timeoutSeconds > 0.0)) return refuse("time-out must be above 0 seconds");
    if (!impl_->multi || !(s->easy = curl_easy_init())) return refuse("no transfer handle could be created");

    CURL* e = s->easy;
    // Rounds up so that 0.0004 s becomes 1 ms, not 0, which curl takes as no limit. The cap of
    // 86400 s gives 86,400,000 ms, which fits a 32-bit long.
    long timeoutMs = static_cast<long>(std::ceil(std::min(options.timeoutSeconds, 86400.0) * 1000.0));
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_PRIVATE, s.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, s->errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBodyData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, s.get());
    // Keeps curl from using signals for time-outs, which would affect the whole process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect never goes down from https to http.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, scheme == "https" ? "https" : "http,https");
    // With 0 redirects, following is off, so a 302 arrives as an ordinary reply and fails as "HTTP
    // 302".
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, options.maxRedirects > 0 ? 1L : 0L);
    // Negative values become 0, because curl reads -1 as unlimited.
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(std::max(options.maxRedirects, 0)));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Lets curl stop early when the announced length is too big; onBodyData covers replies that
    // announce none. A cap of 0 means no limit to curl, but onBodyData still rejects the first
    // byte.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    curl_easy_setopt(e, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");  // loopback never goes through a proxy
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Hallpass/0.1");
    if (curl_multi_add_handle(impl_->multi, e) != CURLM_OK) {
        // Never joined the multi, so it is cleaned up directly; the null then keeps release away
        // from it.
        curl_easy_cleanup(e);
        s->easy = nullptr;
        return refuse("the transfer could not be started");
    }
    impl_->running.push_back(s);
    return HttpHandle(s);
}

size_t HttpClient::pending() const {
    size_t n = 0;
    // Cancelled requests stay listed until the next dropCancelled, so they are skipped here.
    for (auto& s : impl_->running) n += !s->cancelled;
    for (auto& s : impl_->finished) n += !s->cancelled;
    return n;
}

bool HttpClient::pump(double maxRealSeconds) {
    using Clock = std::chrono::steady_clock;
    auto end = Clock::now() + std::chrono::duration<double>(std::max(maxRealSeconds, 0.0));
    impl_->dropCancelled();
    while (true) {
        // Runs before the time check, so even a budget of 0 advances the transfers once.
        impl_->perform();
        if (impl_->running.empty()) return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        // Sleeps until a socket is ready, for at most 20 ms: with 50 ms left it waits up to 20,
        // with 5 ms left up to 5.
        curl_multi_poll(impl_->multi, nullptr, 0, static_cast<int>(std::min<long long>(left, 20)), nullptr);
    }
}

void HttpClient::beforeUpdate() {
    impl_->dropCancelled();
    if (!impl_->running.empty()) impl_->perform();
    // Requests started by the callbacks below wait for the next frame.
    std::vector<std::shared_ptr<State>> ready;
    // Swapped out because a callback may call get, which can push to finished and would invalidate
    // a loop over it.
    ready.swap(impl_->finished);
    for (auto& s : ready) {
        // An earlier callback in this loop may have cancelled this one.
        if (s->cancelled) continue;
        // Set before the callback, which thus sees isDone() as true and cannot cancel its own
        // request.
        s->done = true;
        // Moved out so that its captures die after the call; a callback holding its own handle
        // would otherwise keep the state block alive.
        HttpCallback cb = std::move(s->callback);
        s->callback = nullptr;
        if (!cb) continue;
        // A throwing callback is logged and the remaining ones still run.
        try {
            cb(s->response);
        } catch (const std::exception& ex) {
            log::Error("http: the callback of GET {} failed: {}", loggableUrl(s->url), ex.what());
        } catch (...) {
            log::Error("http: the callback of GET {} failed", loggableUrl(s->url));
        }
    }
}

// Looked up on each call, not cached, so Http::Get follows whichever engine is current.
HttpClient* HttpClient::current() {
    Engine* e = Engine::tryCurrent();
    return e ? e->system<HttpClient>() : nullptr;
}

HP_ENGINE_SYSTEM(HttpClient, 700);

HttpHandle Http::Get(const std::string& url, HttpCallback onDone, const HttpOptions& options) {
    HttpClient* c = HttpClient::current();
    if (!c) {
        log::Error("http: GET {} dropped: no engine is running", loggableUrl(url));
        return HttpHandle();
    }
    return c->get(url, std::move(onDone), options);
}

}  // namespace hp
