// The more-apps descriptor parser: what a descriptor gives, and what counts as broken.

#include <gtest/gtest.h>

#include "monetisation/AddIds.h"
#include "monetisation/MoreApps.h"
#include "monetisation/Promotion.h"
#include "platform/core/GameObject.h"
#include "platform/settings/Settings.h"
#include "platform/time/Random.h"
#include "support/EngineFixture.h"

namespace {

using Desc = MoreAppsHandler::MoreAppsDescriptor;

// Feeds texts to MoreAppsHandler::parseResponse and then runs the handler's pick once on a
// descriptor built by hand. A usable text gives a descriptor whose items keep the list's order; a
// broken one gives no descriptor and logs a parse error, so the tests look at both the result and
// the log. Between the two, the escaping of store link values is checked without an engine.
class MoreAppsDescriptor : public hp::test::EngineFixture {};

TEST_F(MoreAppsDescriptor, ReadsVersionAndAppsInListOrder) {
    // Unknown keys are passed over, and so is the iOS list, although its entry is a number and
    // would break the Android list.
    auto d = MoreAppsHandler::parseResponse(R"({"Version": 3, "Other": true, "AppsList-iOS": [1],
        "AppsList-Android": [{"AppTitle": "A", "IconUrl": "https://x/a.png", "Id": "com.a", "Extra": 1},
                             {"AppTitle": "B", "Id": "com.b"}]})");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Version, 3);
    ASSERT_EQ(d->AppsCount, 2);
    EXPECT_EQ(d->Items[0].AppTitle, "A");
    EXPECT_EQ(d->Items[0].IconUrl, "https://x/a.png");
    EXPECT_EQ(d->Items[1].Id, "com.b");
    EXPECT_EQ(d->Items[1].IconUrl, "") << "a missing text reads empty";
    EXPECT_FALSE(logged("MoreAppsPage: Json parse error"));
}

TEST_F(MoreAppsDescriptor, MissingPartsReadAsEmpty) {
    // The list may be empty but must be there: a text with only a Version is among the broken
    // cases of the next test.
    auto d = MoreAppsHandler::parseResponse(R"({"AppsList-Android": []})");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Version, 0);
    EXPECT_EQ(d->AppsCount, 0);
    auto e = MoreAppsHandler::parseResponse(R"({"Version": "7", "AppsList-Android": []})");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Version, 0) << "a version that is not a number counts as 0";
    EXPECT_EQ(e->AppsCount, 0);
}

TEST_F(MoreAppsDescriptor, BrokenOrHostileTextGivesNoDescriptor) {
    // The brackets balance, so only the depth and the missing object are wrong with it. It must
    // outlive the table, which keeps a pointer into it.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const char* cases[] = {
        "",
        "not json",
        R"({"Version": 1, "AppsList-Android": [{"AppTitle": "x", "Id": )",
        R"([{"AppTitle": "x"}])",
        R"({"AppsList-Android": {"AppTitle": "x"}})",
        R"({"AppsList-Android": ["com.x"]})",
        R"({"AppsList-Android": [{"AppTitle": 7, "Id": "com.x"}]})",
        R"({"AppsList-Android": [{"AppTitle": "x", "Id": ["com.x"]}]})",
        // JSON objects with no app list (an error page, an empty object) are no descriptor either.
        R"({"Version": 7})",
        R"({"error": "quota exceeded"})",
        "{}",
        // Nested far deeper than any descriptor.
        deep.c_str(),
    };
    for (const char* text : cases) {
        // Cleared for each text, so that an error logged for an earlier one cannot satisfy the
        // check.
        engine().capturedLog().lines.clear();
        EXPECT_FALSE(MoreAppsHandler::parseResponse(text)) << text;
        EXPECT_TRUE(logged("MoreAppsPage: Json parse error")) << text;
    }
}

TEST(StoreLinks, PackageIdentifiersAreEscapedIntoTheQuery) {
    EXPECT_EQ(EscapeQueryValue("com.example.app_2"), "com.example.app_2");
    EXPECT_EQ(EscapeQueryValue("Level Fail&Retry"), "Level%20Fail%26Retry");
    EXPECT_EQ(EscapeQueryValue("a=b?c/d#e+f"), "a%3Db%3Fc%2Fd%23e%2Bf");
    EXPECT_EQ(EscapeQueryValue("\xC3\xA9t\xC3\xA9"), "%C3%A9t%C3%A9") << "UTF-8 bytes one by one";
}

}  // namespace

// The pick's two skip passes, without the network: the icon download fails and the card goes on.
namespace {

class MoreAppsPick : public hp::test::EngineFixture {};

TEST_F(MoreAppsPick, SkipsOfferedAndInstalledAppsWithAGrowingStep) {
    // The flag is static and outlives this test, which is why the last line puts it back.
    MoreAppsHandler::_updatesChecked = true;  // no download from this refresh
    auto& lists = hp::GameObject::Create("Lists").AddComponent<BundleIdList>();
    lists.urls = {"app1"};
    hp::Settings::Set("device.installed_packages", "app2");
    auto& handlerObj = hp::GameObject::Create("Card");
    // Kept inactive until the URL and the descriptor are in place; activating it below lets the
    // component start with both.
    handlerObj.SetActive(false);
    auto& handler = handlerObj.AddComponent<MoreAppsHandler>();
    handler.configFileUrl = "http://127.0.0.1:9/unused.json";
    MoreAppsHandler::MoreAppsDescriptor d;
    for (int i = 0; i < 4; ++i)
        d.Items.push_back({"App " + std::to_string(i), "", "app" + std::to_string(i)});
    d.AppsCount = 4;
    d.Version = 1;
    handler._currentDesc = d;
    // A seed whose first draw in [0, 4) is 1.
    uint32_t seed = 1;
    // Searches for a fitting seed instead of relying on a fixed one. The search uses up the draw,
    // so the generator is seeded again afterwards and the pick's first draw is 1.
    for (;; ++seed) {
        hp::Random::InitState(seed);
        if (hp::Random::range(0, 4) == 1) break;
    }
    hp::Random::InitState(seed);
    handlerObj.SetActive(true);
    handler.startUpdateUI(true);
    // The draw gives 1, and app1 is already offered. One step leads to 2, where app2 is installed;
    // the next step is two long, and 2 + 2 = 4 wraps to 0 in a list of four.
    EXPECT_TRUE(logged("up =>1 app1"));
    EXPECT_TRUE(logged("b1 =>2 app2")) << logText();
    EXPECT_TRUE(logged("b1 =>0 app0"));
    EXPECT_TRUE(logged("Finalized 0 app0"));
    // The chosen app joins the offered ids, so a later pick would skip it too.
    EXPECT_EQ(lists.urls, (std::vector<std::string>{"app1", "app0"}));
    EXPECT_EQ(lists.onlyOnDisplay, std::vector<std::string>{"app0"});
    advance(0.5);
    EXPECT_TRUE(logged("MoreAppsPage: Failded to load image"));
    EXPECT_FALSE(logged("MoreAppsPage: desciptor is NULL"));
    MoreAppsHandler::_updatesChecked = false;
}

}  // namespace
