#pragma once
// A headless engine for unit tests: seeded (seed 1), stepped by a fixed frame time (1/60 s), rooted at
// a fresh empty folder unless a test asks for the fixture data (HP_TEST_DATA). Tests drive time only
// through advance() and frames(); nothing waits on the wall clock.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/app/Log.h"
#include "platform/core/Engine.h"

namespace hp::test {

class EngineFixture : public ::testing::Test {
protected:
    /// Folder holding content/ and resources/; empty (the default) makes a fresh empty folder.
    virtual std::string rootFolder() { return {}; }
    /// Real seconds per frame of the fixed clock (1/60 s unless a test needs fewer, longer frames).
    virtual double frameTime() { return 1.0 / 60.0; }

    void SetUp() override {
        std::string root = rootFolder();
        if (root.empty()) {
            std::string tmpl = (std::filesystem::temp_directory_path() / "hp-test-root-XXXXXX").string();
            ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
            tempRoot_ = tmpl;
            root = tmpl;
        }
        EngineOptions options;
        options.root = root;
        options.headless = true;
        options.seed = 1;
        options.frameTime = frameTime();
        engine_ = std::make_unique<Engine>(std::move(options));
    }

    void TearDown() override {
        engine_.reset();
        if (!tempRoot_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(tempRoot_, ec);
            tempRoot_.clear();
        }
    }

    Engine& engine() { return *engine_; }
    /// Runs frames of the fixed clock until `seconds` of real time have passed.
    void advance(double seconds) { engine_->advance(seconds); }
    /// Runs n frames of the fixed clock.
    void frames(int n) { engine_->frames(n); }
    /// True when any line logged since the engine started contains `text`.
    bool logged(std::string_view text) { return engine_->capturedLog().contains(text); }
    /// Every line logged since the engine started, one per line (for failure messages).
    std::string logText() {
        std::string out;
        for (const LogLine& l : engine_->capturedLog().lines) out += l.text + "\n";
        return out;
    }
    /// Number of error lines logged since the engine started.
    size_t errorCount() {
        size_t n = 0;
        for (const LogLine& l : engine_->capturedLog().lines) n += l.level == LogLevel::Error;
        return n;
    }

private:
    std::unique_ptr<Engine> engine_;
    std::string tempRoot_;
};

}  // namespace hp::test
