#pragma once
// Where a frame's pixels go. With HALLPASS_PASS_STATS set in the environment, each named pass of a frame
// is measured: the samples that passed the depth test (an occlusion query) and the wall clock between two
// glFinish calls round the pass. A software rasteriser bins the whole frame and says little of use
// through timer queries; finishing after every pass adds a fixed flush to each (an empty pass shows its
// size), so the frame gets slower, but each pass's figure is its own. The totals per pass are logged as
// a table when the object goes (the first 20 frames left out). Unset, every call returns at once and no query
// is made.
//
// Needs a current OpenGL 3.3 context for everything but construction.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace hp::render {

class PassStats {
public:
    PassStats();
    ~PassStats();
    PassStats(const PassStats&) = delete;
    PassStats& operator=(const PassStats&) = delete;

    bool enabled() const { return enabled_; }
    /// Starts the pass `name` (a string that outlives the object), ending the one running. Passes of the
    /// same name add up.
    void begin(const char* name);
    /// Ends the running pass (none: nothing).
    void end();
    /// Closes the frame: its queries are read back at the next frameDone() (one frame later, so the
    /// driver is not waited on in the middle of a frame).
    void frameDone();
    /// One pass so far, per frame measured: mean milliseconds and samples that passed the depth test.
    struct Row {
        std::string name;
        double ms = 0.0;
        double samples = 0.0;
    };
    /// The passes in the order first seen, and the frames they cover.
    std::vector<Row> rows() const;
    uint64_t frames() const { return frames_; }
    /// The same as a table: one line per pass.
    std::string table() const;

private:
    struct Total {
        const char* name;
        double ms = 0.0;
        uint64_t samples = 0;
    };
    struct Pending {
        size_t pass;
        unsigned query;  // samples passed
        double ms = 0.0;
    };
    void collect(std::vector<Pending>& frame);
    unsigned takeQuery();
    size_t indexOf(const char* name);

    bool enabled_ = false;
    bool running_ = false;
    static constexpr uint64_t kSkipped = 20;
    uint64_t seen_ = 0, frames_ = 0;
    std::chrono::steady_clock::time_point started_;
    std::vector<Total> totals_;
    std::vector<Pending> current_, previous_;
    std::vector<unsigned> free_;
};

}  // namespace hp::render
