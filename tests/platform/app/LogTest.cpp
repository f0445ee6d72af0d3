// The log: values from outside cannot forge lines, the log file stays bounded, and debug lines cost
// nothing unless a view records them.

#include "platform/app/Log.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace hp {
namespace {

namespace fs = std::filesystem;

struct Capture {
    std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>();
    Capture() { log::addSink(sink); }
    ~Capture() { log::removeSink(*sink); }
};

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(Log, ControlCharactersInAValueCannotStartALineOfTheirOwn) {
    struct Case {
        std::string value;
        std::string written;
    } cases[] = {
        {"com.x\n[error] forged line", "com.x\\n[error] forged line"},
        {"a\r\nb", "a\\r\\nb"},
        {"tab\there", "tab\\there"},
        {"\x1b[2Jbell\x07", "\\x1b[2Jbell\\x07"},
        {"del\x7f", "del\\x7f"},
        {"plain text, ünïcödé", "plain text, ünïcödé"},
    };
    for (const Case& c : cases) {
        Capture cap;
        log::Info("Finalized 0 {}", c.value);
        ASSERT_EQ(cap.sink->lines.size(), 1u);
        EXPECT_EQ(cap.sink->lines[0].text, "Finalized 0 " + c.written);
        EXPECT_EQ(log::escaped(c.value), c.written);
    }
}

TEST(Log, TheLogFileMovesAsideAtItsBoundAndStartsAgain) {
    std::string tmpl = (fs::temp_directory_path() / "hp-log-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    fs::path dir = tmpl;
    fs::path file = dir / "hallpass.log";
    std::ofstream(file) << "[info] from an earlier run\n";
    {
        FileSink sink(file.string(), 1000);
        ASSERT_TRUE(sink.isOpen());
        for (int i = 0; i < 100; ++i)
            sink.write(LogLine{LogLevel::Info, "line " + std::to_string(i) + std::string(40, '.')});
    }
    // 100 lines of 55 bytes: the file turned over five times; each file stays within the bound and the
    // last lines are in the current file, the ones before them in the moved one.
    EXPECT_LE(fs::file_size(file), 1000u);
    EXPECT_LE(fs::file_size(dir / "hallpass.log.1"), 1000u);
    std::string current = readAll(file), previous = readAll(dir / "hallpass.log.1");
    EXPECT_NE(current.find("line 99."), std::string::npos);
    EXPECT_EQ(current.find("line 80."), std::string::npos);
    EXPECT_NE(previous.find("line 80."), std::string::npos);
    EXPECT_EQ(current.rfind("[info] line ", 0), 0u) << "a moved file is never cut mid-line";
    fs::remove_all(dir);
}

TEST(Log, DebugLinesAreRecordedOnlyWhileAViewAsksForThem) {
    debug::clear();
    debug::DrawLine({0, 0, 0}, {1, 0, 0});
    EXPECT_TRUE(debug::lines().empty()) << "nobody draws them: nothing is kept";
    debug::setRecording(true);
    debug::DrawLine({0, 0, 0}, {1, 0, 0});
    debug::DrawRay({0, 0, 0}, {0, 1, 0});
    EXPECT_EQ(debug::lines().size(), 2u);
    debug::setRecording(false);
    EXPECT_TRUE(debug::lines().empty());
    EXPECT_FALSE(debug::recording());
}

}  // namespace
}  // namespace hp
