/*
 * Exercises the application services and their static facades against real files, real child
 * processes and the real log. Each fixture test roots an AppConfig in its own temporary folder,
 * builds AppServices from it, then checks return values, the files left on disk and the lines
 * caught by a capture sink. The facades go through one process-wide current pointer, so the
 * fixture clears it after each test. The URL rule is also tested alone, as a table of accepted and
 * refused strings.
 */
#include "platform/app/Application.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/app/Log.h"

namespace hp {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened yields an empty string, so comparing against non-empty expected
// content also fails when the file is missing.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// Accepts exactly 32 lowercase hex digits; uppercase letters, dashes or a trailing newline make it
// false.
bool isHexId(const std::string& s) {
    return s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

class AppServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "hp-app-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer, and root may be
        // taken from tmpl only after the call.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        log::addSink(capture);
    }
    // The sink registration and the current pointer are global and would outlive this fixture
    // object, so both are undone here.
    void TearDown() override {
        log::removeSink(*capture);
        AppServices::setCurrent(nullptr);
        fs::remove_all(root);
    }
    // Everything but the persistent path keeps its default. The headless test relies on that, as
    // it never sets the headless flag itself.
    AppConfig configIn(const fs::path& dir) const {
        AppConfig c;
        c.persistentDataPath = dir.string();
        return c;
    }
    // An opener that writes its argument count and first argument to `out`, so a test sees exactly
    // what it was given.
    std::string makeRecordingOpener(const fs::path& out) const {
        fs::path script = root / "opener.sh";
        // The argument count gets a newline and the argument does not, so one argument "u" leaves
        // "1\nu". The output path sits inside single quotes in the script, so it must not contain
        // one.
        writeFile(script,
                  "#!/bin/sh\n{ printf '%s\\n' \"$#\"; printf '%s' \"$1\"; } > '" + out.string() + "'\n");
        ::chmod(script.c_str(), 0755);
        return script.string();
    }

    fs::path root;
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
};

TEST_F(AppServicesTest, DeviceIdIsStoredOnceAndReusedByLaterInstances) {
    // Neither level exists yet, so storing the id also has to create the folders.
    const fs::path dir = root / "persistent" / "nested";
    std::string first;
    {
        AppServices app(configIn(dir));
        first = app.deviceUniqueIdentifier();
        EXPECT_TRUE(isHexId(first)) << first;
    }
    EXPECT_EQ(readFile(dir / "device-id"), first + "\n");
    AppServices later(configIn(dir));
    EXPECT_EQ(later.deviceUniqueIdentifier(), first);

    AppServices elsewhere(configIn(root / "other"));
    // The id belongs to the data folder: another folder on the same machine gets a different one.
    EXPECT_NE(elsewhere.deviceUniqueIdentifier(), first);
    EXPECT_FALSE(capture->contains("device id"));
}

TEST_F(AppServicesTest, DeviceIdReplacesAnInvalidFile) {
    fs::create_directories(root / "p");
    writeFile(root / "p" / "device-id", "not-an-id\n");
    AppServices app(configIn(root / "p"));
    const std::string id = app.deviceUniqueIdentifier();
    EXPECT_TRUE(isHexId(id)) << id;
    EXPECT_EQ(readFile(root / "p" / "device-id"), id + "\n");
}

TEST_F(AppServicesTest, DeviceIdStaysInMemoryWhenTheFolderIsUnwritable) {
    // A file where the folder should be: fails for root too, unlike permission bits.
    writeFile(root / "plain", "x");
    AppServices app(configIn(root / "plain" / "sub"));
    const std::string id = app.deviceUniqueIdentifier();
    EXPECT_TRUE(isHexId(id)) << id;
    // Nothing could be stored, so the second call matches only if the instance keeps the id it
    // generated.
    EXPECT_EQ(app.deviceUniqueIdentifier(), id);
    EXPECT_TRUE(capture->contains((root / "plain" / "sub" / "device-id").string()));
    EXPECT_EQ(readFile(root / "plain"), "x");
}

TEST(UrlRefusal, AllowsOnlyWebMailAndStoreSchemesWithCleanCharacters) {
    struct Case {
        const char* url;
        bool allowed;
    };
    // Uppercase schemes and non-ASCII hosts pass, and so do ';', '&', '$(' and a single quote. A
    // space, backtick, pipe or newline is refused, as is a scheme with nothing after it.
    const Case cases[] = {
        {"https://hallpass.example/help?topic=a&b=c;d=$(x)'", true},
        {"HTTP://hallpass.example/", true},
        {"mailto:support@hallpass.example", true},
        {"market://details?id=com.hallpass.game", true},
        {"https://例え.jp/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https-evil://x", false},
        {"//hallpass.example/", false},
        {"hallpass.example", false},
        {"https:", false},
        {"", false},
        {"https://x/ ; rm -rf ~", false},
        {"https://x/`id`", false},
        {"https://x/a|b", false},
        {"https://x/\nsecond line", false},
        {"1http://x", false},
    };
    for (const Case& c : cases) {
        // An empty refusal means the URL is allowed; otherwise the text is the reason, printed
        // here when a case fails.
        EXPECT_EQ(urlRefusal(c.url).empty(), c.allowed) << c.url << ": " << urlRefusal(c.url);
    }
}

TEST_F(AppServicesTest, HeadlessOpenUrlRecordsAndLogsButNeverStartsTheOpener) {
    const fs::path out = root / "opened";
    AppConfig config = configIn(root);
    config.urlOpener = makeRecordingOpener(out);
    AppServices app(config);

    EXPECT_EQ(app.openURL("https://hallpass.example/help"), OpenUrlResult::Recorded);
    EXPECT_EQ(app.openURL("file:///etc/passwd"), OpenUrlResult::Refused);
    EXPECT_EQ(app.openURL("https://x/`touch pwned`|sh"), OpenUrlResult::Refused);
    // Waiting comes before the file check, so an opener started by mistake would have had time to
    // write its output.
    EXPECT_EQ(app.waitForOpeners(), 0);
    EXPECT_FALSE(fs::exists(out));

    // Refused URLs are recorded too, in call order.
    const std::vector<std::string> expected = {"https://hallpass.example/help", "file:///etc/passwd",
                                               "https://x/`touch pwned`|sh"};
    EXPECT_EQ(app.openedUrls(), expected);
    EXPECT_TRUE(capture->contains("OpenURL https://hallpass.example/help"));
    EXPECT_TRUE(capture->contains("OpenURL refused file:///etc/passwd"));
}

TEST_F(AppServicesTest, DesktopOpenUrlPassesTheUrlAsOneArgumentWithoutAShell) {
    const fs::path out = root / "opened";
    AppConfig config = configIn(root);
    config.headless = false;
    config.urlOpener = makeRecordingOpener(out);
    AppServices app(config);

    // A refused URL must not reach the opener even in desktop mode.
    EXPECT_EQ(app.openURL("file:///etc/passwd"), OpenUrlResult::Refused);
    EXPECT_EQ(app.waitForOpeners(), 0);
    EXPECT_FALSE(fs::exists(out));

    // Through a shell, ';' '&' and '$(...)' would split the line or run a command.
    const std::string url = "https://hallpass.example/a?x=1&y=2;z=$(id)'";
    EXPECT_EQ(app.openURL(url), OpenUrlResult::Opened);
    // The script writes from its own process, so the file may be read only after this wait.
    EXPECT_EQ(app.waitForOpeners(), 1);
    EXPECT_EQ(readFile(out), "1\n" + url);
}

TEST_F(AppServicesTest, DesktopOpenUrlReportsAMissingOpener) {
    AppConfig config = configIn(root);
    config.headless = false;
    config.urlOpener = (root / "no-such-opener").string();
    AppServices app(config);
    // The missing program is reported by openURL itself, not later by the wait, and the URL is
    // still recorded.
    EXPECT_EQ(app.openURL("https://hallpass.example/"), OpenUrlResult::Failed);
    EXPECT_TRUE(capture->contains("no-such-opener"));
    EXPECT_EQ(app.openedUrls().size(), 1u);
}

TEST_F(AppServicesTest, FacadesReadTheCurrentServicesOrDefaults) {
    AppServices::setCurrent(nullptr);
    EXPECT_EQ(Application::identifier(), "com.hallpass.game");
    EXPECT_EQ(Screen::width(), 1280);
    EXPECT_EQ(Screen::height(), 720);
    EXPECT_EQ(Application::internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
    // Without current services a quit request has nowhere to be stored, so it is dropped.
    Application::Quit();
    EXPECT_FALSE(Application::quitRequested());
    EXPECT_EQ(SystemInfo::deviceUniqueIdentifier(), "");

    AppConfig config = configIn(root / "p");
    config.dataPath = (root / "data").string();
    config.identifier = "com.example.other";
    config.reachability = NetworkReachability::NotReachable;
    config.screenWidth = 800;
    config.screenHeight = 600;
    config.debugBuild = true;
    {
        AppServices app(config);
        AppServices::setCurrent(&app);
        EXPECT_EQ(Application::identifier(), "com.example.other");
        EXPECT_EQ(Application::dataPath(), config.dataPath);
        EXPECT_EQ(Application::persistentDataPath(), config.persistentDataPath);
        EXPECT_EQ(Application::internetReachability(), NetworkReachability::NotReachable);
        EXPECT_TRUE(Debug::isDebugBuild());
        EXPECT_FALSE(Application::isEditor());
        EXPECT_EQ(SystemInfo::deviceUniqueIdentifier(), app.deviceUniqueIdentifier());

        EXPECT_EQ(Screen::width(), 800);
        // A height of 0 is raised to 1, while the width is taken as given.
        Screen::setSize(1920, 0);
        EXPECT_EQ(Screen::width(), 1920);
        EXPECT_EQ(Screen::height(), 1);

        EXPECT_FALSE(Application::runInBackground());
        Application::setRunInBackground(true);
        // Set through the facade and read from the instance, which shows that both share one
        // state.
        EXPECT_TRUE(app.runInBackground());

        EXPECT_FALSE(Application::quitRequested());
        Application::Quit();
        EXPECT_TRUE(app.quitRequested());

        EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::SystemSetting);
        // Pairs of given and stored values: 30 and NeverSleep are kept, while 0 and -7 fall back
        // to SystemSetting.
        const std::pair<int, int> timeouts[] = {{30, 30},
                                                {SleepTimeout::NeverSleep, SleepTimeout::NeverSleep},
                                                {0, SleepTimeout::SystemSetting},
                                                {-7, SleepTimeout::SystemSetting}};
        for (auto [given, stored] : timeouts) {
            Screen::setSleepTimeout(given);
            EXPECT_EQ(Screen::sleepTimeout(), stored) << given;
        }
    }
    // Nothing here reset the pointer, so destroying the current instance must have cleared it;
    // otherwise the facades would read a dead object.
    EXPECT_EQ(AppServices::current(), nullptr);
}

}  // namespace
}  // namespace hp
