#pragma once
// Levelled log with sinks. Game code writes its texts verbatim through log::Info / log::Warning /
// log::Error; every line goes to each installed sink in order. The log is process-wide (there is one
// console and one debug log per run) and is used only from the main thread.

#include <fmt/format.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace hp {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

/// One logged line as the sinks receive it.
struct LogLine {
    LogLevel level = LogLevel::Info;
    std::string text;
};

/// Receives every line at or above its own minimum level.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogLine& line) = 0;
    LogLevel minLevel = LogLevel::Info;
};

/// Writes to stderr with a level prefix ("[info] ", "[warn] ", "[error] ").
class ConsoleSink final : public LogSink {
public:
    void write(const LogLine& line) override;
};

/// Appends lines to a file; opening failure is reported once on stderr and the sink stays silent.
/// The file is bounded: a line that would take it past `maxBytes` first moves it to `path` + ".1"
/// (replacing the previous one) and starts a new file, so the log never holds more than about twice
/// the bound.
class FileSink final : public LogSink {
public:
    static constexpr long kDefaultMaxBytes = 1L << 20;
    /// path: file to append to (created when missing).
    explicit FileSink(const std::string& path, long maxBytes = kDefaultMaxBytes);
    ~FileSink() override;
    void write(const LogLine& line) override;
    bool isOpen() const { return file_ != nullptr; }

private:
    std::string path_;
    long maxBytes_;
    long size_ = 0;
    std::FILE* file_ = nullptr;
};

/// Keeps every line in memory; tests and the script runner read it back.
class CaptureSink final : public LogSink {
public:
    void write(const LogLine& line) override { lines.push_back(line); }
    /// True when any captured line contains `text` as a substring.
    bool contains(std::string_view text) const;
    void clear() { lines.clear(); }
    std::vector<LogLine> lines;
};

namespace log {

/// Installs a sink; it receives lines until removed. Returns the sink for convenience.
LogSink& addSink(std::shared_ptr<LogSink> sink);
void removeSink(const LogSink& sink);
/// Removes every sink (the log then discards lines).
void clearSinks();

/// Writes a line to every sink. Control characters in it (a newline in a downloaded name, say) are
/// written as escapes ("\n", "\x1b"), so no value can start a line of its own or steer a terminal.
void write(LogLevel level, std::string_view text);
/// `text` with its control characters escaped as write() does.
std::string escaped(std::string_view text);
inline void Info(std::string_view text) {
    write(LogLevel::Info, text);
}
inline void Warning(std::string_view text) {
    write(LogLevel::Warning, text);
}
inline void Error(std::string_view text) {
    write(LogLevel::Error, text);
}

template <class... A>
void Info(fmt::format_string<A...> f, A&&... a) {
    write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void Warning(fmt::format_string<A...> f, A&&... a) {
    write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void Error(fmt::format_string<A...> f, A&&... a) {
    write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
}

}  // namespace log

/// Debug lines drawn in the world (a view draws them; headless runs only record them).
struct DebugLine {
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    glm::vec4 color{1.0f};
    float expiresAt = 0.0f;  ///< scaled time after which the line is dropped
};

namespace debug {
/// Whether lines are recorded at all. Off by default: only a view that draws them turns it on, so
/// the calls cost nothing in headless runs (placement code may draw thousands per frame).
void setRecording(bool on);
bool recording();
/// Records a line from `from` to `to` (metres, world space) shown for `duration` scaled seconds
/// (0 = one frame).
void DrawLine(const glm::vec3& from, const glm::vec3& to, const glm::vec4& color = glm::vec4(1.0f),
              float duration = 0.0f);
/// Records a ray from `origin` along `direction` (its length is the ray's length).
void DrawRay(const glm::vec3& origin, const glm::vec3& direction, const glm::vec4& color = glm::vec4(1.0f),
             float duration = 0.0f);
/// Lines recorded and not yet expired.
const std::vector<DebugLine>& lines();
/// Drops lines whose time has passed; called once per frame by the engine with the scaled time.
void expire(float now);
void clear();
}  // namespace debug

}  // namespace hp
