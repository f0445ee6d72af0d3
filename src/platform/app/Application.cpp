/*
 * Holds the host state that game code asks for and performs the actions behind it: checking and
 * opening URLs, keeping the device id on disk, clamping screen values. The static facades at the
 * end look up the installed AppServices on every call and fall back to default configuration
 * values, false, an empty string or no action when there is none. Opening a URL runs through
 * recording, urlRefusal() and, outside headless mode, a spawned process whose pid is kept until it
 * is collected. The device id is settled on first request and then served from memory.
 */
#include "platform/app/Application.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "platform/app/Log.h"

// POSIX leaves this declaration to the program; openURL passes it on so the opener inherits the
// environment.
extern char** environ;

namespace hp {

namespace {

namespace fs = std::filesystem;

AppServices* g_currentServices = nullptr;

// The facades' fallback values come from here, so they follow the initialisers in AppConfig
// instead of repeating them.
const AppConfig& defaults() {
    static const AppConfig config;
    return config;
}

// Plain range checks do not depend on the locale and, unlike std::isalpha, are defined for
// negative char values.
bool isAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// A URL may come from content or a server message; its control characters must not reach the log
// as raw bytes, where a newline would forge a second line.
std::string printable(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        // Where char is signed, byte 0xC3 is -61 and would pass the < 0x20 test; as unsigned it is
        // 195, so UTF-8 text stays intact.
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) c = '?';
    }
    return out;
}

// Uppercase hex digits fail too, matching what generateDeviceId() produces.
bool isDeviceId(const std::string& s) {
    return s.size() == 32 &&
           std::all_of(s.begin(), s.end(), [](char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f'); });
}

std::string generateDeviceId() {
    std::random_device rd;
    std::string id;
    // Zero padding gives each 32-bit draw 8 digits (0x1a2b becomes "00001a2b"), so four draws make
    // the 32 characters isDeviceId() requires.
    for (int i = 0; i < 4; ++i) id += fmt::format("{:08x}", static_cast<uint32_t>(rd()));
    return id;
}

// Reads the stored id. Returns false with `error` set when the file exists but cannot be read; a
// missing file is not an error (id stays empty).
bool readDeviceId(const std::string& file, std::string& id, std::string& error) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) {
        // A missing file is the normal first run; the caller sees an empty id and generates one.
        if (errno == ENOENT) return true;
        error = std::strerror(errno);
        return false;
    }
    std::array<char, 128> buf{};
    size_t n = std::fread(buf.data(), 1, buf.size(), f);
    // Must be read before fclose(), after which the stream may not be used.
    bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError) {
        error = "read error";
        return false;
    }
    // The trimming below removes the newline writeDeviceId() adds; with it the text would be 33
    // characters and fail isDeviceId().
    id.assign(buf.data(), n);
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' ')) id.pop_back();
    return true;
}

// Writes through a temporary name and renames it over the target, so a crash mid-write leaves either
// the old id or the new one, never a truncated file that would change the id on the next run.
bool writeDeviceId(const std::string& dir, const std::string& file, const std::string& id,
                   std::string& error) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        error = "cannot create folder: " + ec.message();
        return false;
    }
    // The pid keeps two running processes off the same temporary file. Staying in the target's
    // folder keeps the rename within one file system, which rename() needs.
    std::string tmp = file + ".tmp-" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::string content = id + "\n";
    // A short write counts as failure. The data is flushed before the rename, so the final name is
    // not given to contents still waiting to be written.
    bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()) &&
              ::fsync(fd) == 0;
    if (!ok) error = std::strerror(errno);
    ::close(fd);
    if (ok && std::rename(tmp.c_str(), file.c_str()) != 0) {
        error = std::strerror(errno);
        ok = false;
    }
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

}  // namespace

// The first objection found is returned, so the order of the checks decides the message: "ftp:a b"
// is refused for its scheme, not for the space.
std::string urlRefusal(std::string_view url) {
    if (url.empty()) return "empty URL";
    size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return "no scheme";
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        char c = url[i];
        // A scheme starts with a letter; digits and + - . may only follow, so "1http:" is
        // malformed.
        bool ok = isAsciiAlpha(c) || (i > 0 && (isAsciiDigit(c) || c == '+' || c == '-' || c == '.'));
        if (!ok) return "malformed scheme";
        // Lowercased so that "HTTPS:" matches the list below.
        scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (scheme != "http" && scheme != "https" && scheme != "mailto" && scheme != "market") {
        return "scheme '" + scheme + "' is not allowed";
    }
    if (colon + 1 == url.size()) return "nothing after the scheme";
    // The opener (xdg-open is a shell script) and the programs it hands off to are not ours to trust
    // with characters that have no business in a URL.
    for (char c : url) {
        unsigned char u = static_cast<unsigned char>(c);
        // This test has to come before strchr(), which would match a NUL byte against the
        // terminator of its character list.
        if (u < 0x20 || u == 0x7f) return "control character in URL";
        if (std::strchr(" \"<>\\^`{|}", c) != nullptr) {
            return std::string("character '") + c + "' must be percent-encoded";
        }
    }
    return {};
}

// config_ is declared first and therefore initialised first; the other initialisers read from it,
// not from the moved-from parameter.
AppServices::AppServices(AppConfig config)
    : config_(std::move(config)),
      reachability_(config_.reachability),
      screenWidth_(std::max(1, config_.screenWidth)),
      screenHeight_(std::max(1, config_.screenHeight)) {}

AppServices::~AppServices() {
    reapFinishedOpeners();
    // Cleared only if it still points here, so destroying an older instance leaves a newer one
    // installed.
    if (g_currentServices == this) g_currentServices = nullptr;
}

OpenUrlResult AppServices::openURL(const std::string& url) {
    // Recorded before any check, so refused URLs are listed as well.
    openedUrls_.push_back(url);
    log::Info("OpenURL " + printable(url));
    std::string refusal = urlRefusal(url);
    if (!refusal.empty()) {
        log::Warning("OpenURL refused {}: {}", printable(url), refusal);
        return OpenUrlResult::Refused;
    }
    if (config_.headless) return OpenUrlResult::Recorded;

    // Collecting finished openers on each new launch keeps exited children from piling up as
    // zombies.
    reapFinishedOpeners();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener must not read the game's stdin (a terminal or a test harness pipe).
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // argv needs writable char pointers, so both strings are copied into locals that outlive the
    // spawn call.
    std::string program = config_.urlOpener;
    std::string argument = url;
    std::array<char*, 3> argv{program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself instead of setting errno, hence strerror(rc)
    // below.
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        log::Error("OpenURL: cannot start {}: {}", program, std::strerror(rc));
        return OpenUrlResult::Failed;
    }
    openers_.push_back(pid);
    return OpenUrlResult::Opened;
}

void AppServices::reapFinishedOpeners() {
    // With WNOHANG, waitpid returns 0 for a child that is still running, and its pid stays in the
    // list.
    std::erase_if(openers_, [](pid_t pid) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        // ECHILD: someone else reaped it (SIGCHLD ignored or a global reaper); it is gone either way.
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

int AppServices::waitForOpeners() {
    int collected = 0;
    for (pid_t pid : openers_) {
        int status = 0;
        pid_t r;
        // A signal can interrupt the wait; retrying keeps the child from being dropped
        // uncollected.
        do {
            r = ::waitpid(pid, &status, 0);
        } while (r < 0 && errno == EINTR);
        // A child already reaped elsewhere makes waitpid fail and is not counted, though its pid
        // is cleared below.
        if (r == pid) ++collected;
    }
    openers_.clear();
    return collected;
}

void AppServices::setScreenSize(int width, int height) {
    screenWidth_ = std::max(1, width);
    screenHeight_ = std::max(1, height);
}

void AppServices::setSleepTimeout(int value) {
    // For example 30 and -1 are kept, while 0 and -7 become SystemSetting (-2).
    sleepTimeout_ = (value > 0 || value == SleepTimeout::NeverSleep) ? value : SleepTimeout::SystemSetting;
}

const std::string& AppServices::deviceUniqueIdentifier() {
    // Every path below fills deviceId_, including the failing ones, so file access and warnings
    // happen at most once per instance.
    if (!deviceId_.empty()) return deviceId_;
    const std::string& dir = config_.persistentDataPath;
    if (dir.empty()) {
        deviceId_ = generateDeviceId();
        log::Warning("device id: no persistent data folder configured; the id lasts only for this run");
        return deviceId_;
    }
    std::string file = dir + "/device-id";
    std::string stored;
    std::string error;
    // An unreadable file is left untouched, since it may still hold a valid id; only this run uses
    // the generated one.
    if (!readDeviceId(file, stored, error)) {
        deviceId_ = generateDeviceId();
        log::Warning("device id: cannot read {}: {}; the id lasts only for this run", file, error);
        return deviceId_;
    }
    if (isDeviceId(stored)) {
        deviceId_ = stored;
        return deviceId_;
    }
    // An empty string means a missing or blank file, which is replaced without a warning.
    if (!stored.empty()) log::Warning("device id: {} does not hold a valid id; replacing it", file);
    deviceId_ = generateDeviceId();
    if (!writeDeviceId(dir, file, deviceId_, error)) {
        log::Warning("device id: cannot write {}: {}; the id lasts only for this run", file, error);
    }
    return deviceId_;
}

AppServices* AppServices::current() {
    return g_currentServices;
}

void AppServices::setCurrent(AppServices* services) {
    g_currentServices = services;
}

void Application::OpenURL(const std::string& url) {
    if (AppServices* s = AppServices::current()) {
        s->openURL(url);
        return;
    }
    log::Warning("OpenURL {}: no application services; nothing opened", printable(url));
}

void Application::Quit() {
    if (AppServices* s = AppServices::current()) {
        s->requestQuit();
        return;
    }
    log::Warning("Application::Quit: no application services; ignored");
}

bool Application::quitRequested() {
    AppServices* s = AppServices::current();
    return s && s->quitRequested();
}

std::string Application::identifier() {
    AppServices* s = AppServices::current();
    // Returned by value, so the caller's string stays valid after the services are replaced or
    // destroyed.
    return s ? s->config().identifier : defaults().identifier;
}

std::string Application::persistentDataPath() {
    AppServices* s = AppServices::current();
    return s ? s->config().persistentDataPath : defaults().persistentDataPath;
}

std::string Application::dataPath() {
    AppServices* s = AppServices::current();
    return s ? s->config().dataPath : defaults().dataPath;
}

NetworkReachability Application::internetReachability() {
    AppServices* s = AppServices::current();
    return s ? s->reachability() : defaults().reachability;
}

bool Application::runInBackground() {
    AppServices* s = AppServices::current();
    return s && s->runInBackground();
}

void Application::setRunInBackground(bool value) {
    if (AppServices* s = AppServices::current()) s->setRunInBackground(value);
}

std::string Application::platformName() {
#if defined(__linux__)
    return "Linux";
#elif defined(_WIN32)
    return "Windows";
#elif defined(__APPLE__)
    return "macOS";
#else
    return "Unknown";
#endif
}

std::string SystemInfo::deviceUniqueIdentifier() {
    AppServices* s = AppServices::current();
    // Without services no id is generated, so callers must expect an empty string.
    return s ? s->deviceUniqueIdentifier() : std::string();
}

int Screen::width() {
    AppServices* s = AppServices::current();
    return s ? s->screenWidth() : defaults().screenWidth;
}

int Screen::height() {
    AppServices* s = AppServices::current();
    return s ? s->screenHeight() : defaults().screenHeight;
}

void Screen::setSize(int width, int height) {
    // With no services the size is dropped, and width() and height() keep reporting the defaults.
    if (AppServices* s = AppServices::current()) s->setScreenSize(width, height);
}

int Screen::sleepTimeout() {
    AppServices* s = AppServices::current();
    return s ? s->sleepTimeout() : SleepTimeout::SystemSetting;
}

void Screen::setSleepTimeout(int value) {
    // AppServices normalises the value, so sleepTimeout() may return something other than what was
    // passed: 0 reads back as SystemSetting.
    if (AppServices* s = AppServices::current()) s->setSleepTimeout(value);
}

bool Debug::isDebugBuild() {
    AppServices* s = AppServices::current();
    return s ? s->config().debugBuild : defaults().debugBuild;
}

}  // namespace hp
