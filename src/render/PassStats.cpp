/*
 * Brackets each named pass with glFinish calls and a samples-passed query, and adds the results up
 * per name. begin() and end() fill current_; frameDone() reads previous_ back and then swaps the
 * two lists. Query ids circulate from free_ through those lists and back until the destructor
 * deletes them, so the context must still be current then.
 */
#include "render/PassStats.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "platform/app/Log.h"

namespace hp::render {

PassStats::PassStats() {
    const char* env = std::getenv("HALLPASS_PASS_STATS");
    // Unset, empty and exactly "0" leave it off; even "00" turns it on.
    enabled_ = env && *env && std::strcmp(env, "0") != 0;
}

PassStats::~PassStats() {
    if (!enabled_) return;
    if (frames_ > 0) {
        // One log line per row: the log writes a line break as an escape.
        log::Info("scene passes (wall clock between glFinish calls):");
        std::string t = table();
        for (size_t at = 0; at < t.size();) {
            // The last row has no line break: find() gives npos, which min() cuts to the text's
            // end.
            size_t nl = std::min(t.find('\n', at), t.size());
            log::Info(t.substr(at, nl - at));
            at = nl + 1;
        }
    }
    for (auto* list : {&current_, &previous_})
        for (const Pending& p : *list) free_.push_back(p.query);
    if (!free_.empty() && glDeleteQueries) glDeleteQueries(static_cast<int>(free_.size()), free_.data());
}

unsigned PassStats::takeQuery() {
    if (free_.empty()) {
        unsigned q[16];
        glGenQueries(16, q);
        free_.insert(free_.end(), q, q + 16);
    }
    unsigned q = free_.back();
    free_.pop_back();
    return q;
}

size_t PassStats::indexOf(const char* name) {
    for (size_t i = 0; i < totals_.size(); ++i)
        if (totals_[i].name == name || std::strcmp(totals_[i].name, name) == 0) return i;
    totals_.push_back({name});
    return totals_.size() - 1;
}

void PassStats::begin(const char* name) {
    if (!enabled_) return;
    // OpenGL allows one active samples-passed query at a time, so the running one must end first.
    end();
    Pending p{indexOf(name), takeQuery()};
    // Drains earlier commands, so their cost is not charged to this pass.
    glFinish();
    started_ = std::chrono::steady_clock::now();
    glBeginQuery(GL_SAMPLES_PASSED, p.query);
    current_.push_back(p);
    running_ = true;
}

void PassStats::end() {
    if (!enabled_ || !running_) return;
    glEndQuery(GL_SAMPLES_PASSED);
    glFinish();
    current_.back().ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_).count();
    running_ = false;
}

void PassStats::collect(std::vector<Pending>& frame) {
    for (const Pending& p : frame) {
        GLuint64 samples = 0;
        glGetQueryObjectui64v(p.query, GL_QUERY_RESULT, &samples);
        Total& t = totals_[p.pass];
        t.ms += p.ms;
        t.samples += samples;
        free_.push_back(p.query);
    }
    frame.clear();
}

void PassStats::frameDone() {
    if (!enabled_) return;
    end();
    // With a pass in every frame, call 21 drops frame 20 and call 22 is the first to count,
    // reading frame 21.
    if (!previous_.empty()) {
        // The first frames are left out: they hold the driver's compiling of programs and the bakes.
        if (++seen_ > kSkipped) {
            collect(previous_);
            ++frames_;
        } else {
            for (const Pending& p : previous_) free_.push_back(p.query);
            previous_.clear();
        }
    }
    // previous_ is empty by now on every path, so the next frame starts with an empty current_.
    std::swap(previous_, current_);
}

std::vector<PassStats::Row> PassStats::rows() const {
    // The divisor is all counted frames, even those without the pass: 2 ms in 10 of 100 frames
    // shows as 0.2.
    double n = frames_ > 0 ? static_cast<double>(frames_) : 1.0;
    std::vector<Row> out;
    for (const Total& t : totals_) out.push_back({t.name, t.ms / n, static_cast<double>(t.samples) / n});
    return out;
}

std::string PassStats::table() const {
    // Per frame: mean time and mean samples that passed the depth test (thousands; 921.6 = every pixel of
    // a 1280 x 720 frame once).
    std::string out =
        fmt::format("  {:<22} {:>9} {:>11}   over {} frames\n", "pass", "ms/frame", "kpass/frame", frames_);
    double ms = 0, samples = 0;
    for (const Row& r : rows()) {
        ms += r.ms, samples += r.samples;
        out += fmt::format("  {:<22} {:>9.3f} {:>11.1f}\n", r.name, r.ms, r.samples * 1e-3);
    }
    out += fmt::format("  {:<22} {:>9.3f} {:>11.1f}", "all", ms, samples * 1e-3);
    return out;
}

}  // namespace hp::render
