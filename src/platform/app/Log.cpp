/*
 * Sends log lines to a process-wide list of sinks and keeps the debug lines a view may draw. The
 * log templates format their text and pass it to write(), which escapes control characters once
 * and then offers the line to the sinks by level. Debug lines follow a separate path: DrawLine
 * stamps them with an expiry based on the time of the last expire() call, and expire() later
 * removes them.
 */
#include "platform/app/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace hp {

namespace {
// The list is built at the first call, so static initialisers in other source files can log or add
// sinks whatever their order.
std::vector<std::shared_ptr<LogSink>>& sinks() {
    static std::vector<std::shared_ptr<LogSink>> s;
    return s;
}
std::vector<DebugLine>& debugLines() {
    static std::vector<DebugLine> l;
    return l;
}
float g_debugNow = 0.0f;
bool g_debugRecording = false;

const char* prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "[info] ";
        case LogLevel::Warning:
            return "[warn] ";
        case LogLevel::Error:
            return "[error] ";
    }
    return "";
}
}  // namespace

void ConsoleSink::write(const LogLine& line) {
    std::fprintf(stderr, "%s%s\n", prefix(line.level), line.text.c_str());
}

FileSink::FileSink(const std::string& path, long maxBytes) : path_(path), maxBytes_(maxBytes) {
    file_ = std::fopen(path.c_str(), "a");
    if (!file_) {
        std::fprintf(stderr, "[error] cannot open log file %s\n", path.c_str());
        return;
    }
    // The starting position of a file opened for appending depends on the platform, so seek to the
    // end before reading the existing size.
    std::fseek(file_, 0, SEEK_END);
    size_ = std::ftell(file_);
}

FileSink::~FileSink() {
    if (file_) std::fclose(file_);
}

void FileSink::write(const LogLine& line) {
    if (!file_) return;
    // Counts prefix, text and line end: "[warn] " with a five-letter text is 7 + 5 + 1 = 13 bytes.
    const long len = static_cast<long>(std::strlen(prefix(line.level)) + line.text.size() + 1);
    // With a bound of 100, a size of 90 and a 20-byte line, 110 exceeds the bound and the file is
    // rotated first. An empty file is not rotated, so a single line longer than the bound is still
    // written.
    if (size_ > 0 && size_ + len > maxBytes_) {
        std::fclose(file_);
        std::string old = path_ + ".1";
        std::rename(path_.c_str(), old.c_str());
        file_ = std::fopen(path_.c_str(), "w");
        size_ = 0;
        // file_ is now null, so later writes return at the top.
        if (!file_) return;
    }
    std::fprintf(file_, "%s%s\n", prefix(line.level), line.text.c_str());
    // Flushed per line so that the last lines are not left in the stdio buffer if the process
    // dies.
    std::fflush(file_);
    size_ += len;
}

bool CaptureSink::contains(std::string_view text) const {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const LogLine& l) { return l.text.find(text) != std::string::npos; });
}

namespace log {

LogSink& addSink(std::shared_ptr<LogSink> sink) {
    sinks().push_back(std::move(sink));
    return *sinks().back();
}

void removeSink(const LogSink& sink) {
    auto& s = sinks();
    s.erase(std::remove_if(s.begin(), s.end(), [&](const auto& p) { return p.get() == &sink; }), s.end());
}

void clearSinks() {
    sinks().clear();
}

std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Where char is signed, the bytes of a UTF-8 letter are negative and would fail the 0x20
        // test; as unsigned values they pass unchanged.
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c != 0x7f) {
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out;
}

void write(LogLevel level, std::string_view text) {
    // Must use the same test as escaped(); a character treated differently here would reach the
    // sinks raw.
    bool clean = std::all_of(text.begin(), text.end(), [](char ch) {
        unsigned char c = static_cast<unsigned char>(ch);
        return c >= 0x20 && c != 0x7f;
    });
    LogLine line{level, clean ? std::string(text) : escaped(text)};
    // Copy the list: a sink may remove itself (or others) while writing.
    auto current = sinks();
    // The copied pointers keep each sink alive through the loop. A sink removed meanwhile still
    // gets this line, and one added meanwhile starts with the next.
    for (auto& sink : current) {
        if (static_cast<int>(level) >= static_cast<int>(sink->minLevel)) sink->write(line);
    }
}

}  // namespace log

namespace debug {

void setRecording(bool on) {
    g_debugRecording = on;
    // Dropped so that old lines do not reappear when recording is turned on again.
    if (!on) debugLines().clear();
}

bool recording() {
    return g_debugRecording;
}

void DrawLine(const glm::vec3& from, const glm::vec3& to, const glm::vec4& color, float duration) {
    if (!g_debugRecording) return;
    debugLines().push_back(DebugLine{from, to, color, g_debugNow + duration});
}

void DrawRay(const glm::vec3& origin, const glm::vec3& direction, const glm::vec4& color, float duration) {
    DrawLine(origin, origin + direction, color, duration);
}

const std::vector<DebugLine>& lines() {
    return debugLines();
}

void expire(float now) {
    auto& l = debugLines();
    // Strictly less: a line drawn at 2.0 for 0.5 seconds survives expire(2.5) and goes at the
    // first later time. With duration 0 it lasts until time moves on.
    l.erase(std::remove_if(l.begin(), l.end(), [&](const DebugLine& d) { return d.expiresAt < now; }),
            l.end());
    g_debugNow = now;
}

void clear() {
    debugLines().clear();
}

}  // namespace debug

}  // namespace hp
