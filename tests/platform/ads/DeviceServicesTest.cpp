// The desktop rating dialog and package manager, configured through settings.

#include "platform/app/Device.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/settings/Settings.h"

namespace hp {
namespace {

namespace fs = std::filesystem;

// Checks the desktop versions of package lookup, the rating dialog and the device's orientation.
// Each test runs its own engine on a new, empty temporary folder and sets what it needs through
// Settings. Rating answers come back through a callback on a later frame, while DeviceServices
// keeps every request made here, answered or not.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "hp-device-XXXXXX").string();
        // mkdtemp fills in the name in place, hence the writable buffer.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        EngineOptions o;
        o.root = root_;
        o.seed = 1;
        engine_ = std::make_unique<Engine>(o);
    }
    void TearDown() override {
        // The engine must be gone before its folder is removed.
        engine_.reset();
        fs::remove_all(root_);
    }
    fs::path root_;
    std::unique_ptr<Engine> engine_;
};

TEST_F(DeviceTest, InstalledPackagesComeFromTheCommaSeparatedSetting) {
    EXPECT_FALSE(PackageManager::IsInstalled("com.example.one"));
    // Spaces around an entry are trimmed and empty entries dropped. The id asked for is compared
    // as it stands and in full, so neither a trailing space nor a mere prefix matches.
    Settings::Set("device.installed_packages", " com.example.one ,com.example.two,, ");
    struct Case {
        const char* id;
        bool installed;
    } cases[] = {{"com.example.one", true},
                 {"com.example.two", true},
                 {"com.example", false},
                 {"com.example.one ", false},
                 {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(PackageManager::IsInstalled(c.id), c.installed) << "'" << c.id << "'";
}

TEST_F(DeviceTest, RatingDialogRecordsLogsAndAnswersAsConfigured) {
    const RatingRequest ask{"Like This Game?", "Please Take a Moment To Rate It. Thanks For Your Support!",
                            "Rate Now", "Later"};
    std::vector<RatingAnswer> answers;
    auto onAnswer = [&](RatingAnswer a) { answers.push_back(a); };

    RatingDialog::Request(ask, onAnswer);  // no answer configured: never answers
    engine_->frames(3);
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(engine_->capturedLog().contains("rating dialog (desktop, not shown): \"Like This Game?\""));

    Settings::Set("device.rating_answer", "remind");
    RatingDialog::Request(ask, onAnswer);
    EXPECT_TRUE(answers.empty());  // never inside the call
    engine_->frames(1);
    EXPECT_EQ(answers, std::vector<RatingAnswer>{RatingAnswer::Remind});

    Settings::Set("device.rating_answer", "maybe");
    RatingDialog::Request(ask, onAnswer);
    engine_->frames(2);
    // Still the one answer from before: an unknown setting is logged and the callback is not
    // called.
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_TRUE(
        engine_->capturedLog().contains("device.rating_answer = \"maybe\" is not rate, remind or declined"));

    auto& requests = DeviceServices::current()->ratingRequests();
    // No answer, remind and the unknown value make three requests. The size is asserted first
    // because the lines below index into the list.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].message, ask.message);
    EXPECT_EQ(requests[2].laterButton, "Later");
}

TEST_F(DeviceTest, OrientationFollowsTheScreenShape) {
    EXPECT_EQ(Device::Orientation(), DeviceOrientation::LandscapeLeft);  // 1280 x 720
    // Taller than wide now, so the answer changes at once, without a frame in between.
    Screen::setSize(720, 1280);
    EXPECT_EQ(Device::Orientation(), DeviceOrientation::Portrait);
}

}  // namespace
}  // namespace hp
