// Analytics hits: the query string's order and escaping, the one sender per run, the Amazon switch.

#include <gtest/gtest.h>

#include "monetisation/GoogleAnalytics.h"
#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/SceneManager.h"
#include "platform/settings/Settings.h"

namespace {

// Checks the query strings that GoogleAnalytics builds, what it logs when a hit has no endpoint,
// and which sender remains when two are created. sender() adds the component to a new object and
// runs one frame, because the fields that go into a hit are filled in Start. A test must therefore
// write its settings and preferences before it calls sender(). The engine is a fixture member with
// a fixed seed, so each test starts from its own fresh one.
class AnalyticsHits : public ::testing::Test {
protected:
    hp::Engine engine{hp::EngineOptions{.seed = 1}};
    GoogleAnalytics& sender() {
        auto& ga = hp::GameObject::Create("Analytics").AddComponent<GoogleAnalytics>();
        engine.frames(1);  // Start fixes the fields
        return ga;
    }
};

TEST_F(AnalyticsHits, ScreenHitCarriesEveryParameterInOrderWithTheNameEscaped) {
    hp::Settings::Set("analytics.property_id", "UA-123456789-1");
    hp::Screen::setSize(1280, 720);
    GoogleAnalytics& ga = sender();
    std::string cid = hp::SystemInfo::deviceUniqueIdentifier();
    // The space becomes %20 and the ampersand %26; a raw ampersand would end the cd value and
    // start another parameter.
    EXPECT_EQ(ga.screenHit("Level Fail&Retry"),
              "v=1&ul=en-us&t=appview&sr=1280x720&an=1&a=448166238&tid=UA-123456789-1&aid=1&cid=" + cid +
                  "&_u=.sB&av=Android&_v=ma1b3&cd=Level%20Fail%26Retry&qt=2500&z=185");
    EXPECT_NE(ga.eventHit("menu", "tap it").find("&t=event&"), std::string::npos);
    EXPECT_NE(ga.eventHit("menu", "tap it").find("&ec=menu&ea=tap%20it&qt=2500"), std::string::npos);
    ga.LogScreen("MainMenu");
    EXPECT_TRUE(engine.capturedLog().contains("analytics hit: v=1&ul=en-us&t=appview"))
        << "no endpoint: logged";
    // ... without the device id or the tracking id.
    EXPECT_TRUE(engine.capturedLog().contains("&tid=-&aid=1&cid=-&_u=.sB&"));
    ASSERT_FALSE(cid.empty());
    // The empty text is found in every text, so this absence check means something only after the
    // assertion that the id is not empty.
    EXPECT_FALSE(engine.capturedLog().contains(cid)) << cid;
    EXPECT_FALSE(engine.capturedLog().contains("tid=UA-123456789-1"));
}

TEST_F(AnalyticsHits, AmazonBuildsSendTheAmazonPropertyAndVersion) {
    hp::PlayerPrefs::SetInt("AmazonAds", 1);
    hp::Settings::Set("analytics.amazon_property_id", "UA-999999999-9");
    GoogleAnalytics& ga = sender();
    EXPECT_EQ(ga.appVersion, "Amazon");
    EXPECT_EQ(ga.propertyID, "UA-999999999-9");
}

TEST_F(AnalyticsHits, OnlyTheFirstSenderStays) {
    GoogleAnalytics& first = sender();
    auto& secondObj = hp::GameObject::Create("Analytics2");
    secondObj.AddComponent<GoogleAnalytics>();
    engine.frames(1);
    EXPECT_EQ(GoogleAnalytics::instance.get(), &first);
    // The second sender's whole object is gone, not just its component.
    EXPECT_EQ(hp::GameObject::Find("Analytics2"), nullptr);
    EXPECT_EQ(first.gameObject().scene().name(), "DontDestroyOnLoad");
}

}  // namespace
