// The advertisement facade's branch table over scripted network fakes, the Unity Ads wrapper's result
// callbacks and precheck, and the Audience Network banner's click.

#include <gtest/gtest.h>

#include "monetisation/AdHandlers.h"
#include "monetisation/AddsCalling.h"
#include "platform/ads/AdServices.h"
#include "platform/core/GameObject.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/settings/Settings.h"
#include "support/EngineFixture.h"

namespace {

using hp::AdNetwork;
using hp::PlayerPrefs;

// Puts the Unity Ads helper and the three Audience Network handlers on one object, over fake
// networks that record each call as text. A test sets stored switches or a fake's behaviour,
// triggers a show, then counts the recorded calls that begin with a given prefix.
class AdFacade : public hp::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The settings come before the components because the helper reads the game ID in its
        // precheck and stops without one.
        hp::Settings::Set("ads.unity.game_id", "1234567");
        hp::Settings::Set("ads.audience_network.interstitial_placement", "1_2");
        hp::Settings::Set("ads.audience_network.rewarded_placement", "1_3");
        hp::Settings::Set("ads.audience_network.banner_placement", "1_4");
        // The fakes are installed before the handlers exist, so that start-up and the first loads
        // already reach them.
        ads().useFakes();
        auto& o = hp::GameObject::Create("Ads");
        o.AddComponent<UnityAdsHelper>();
        o.AddComponent<AdViewScene>();
        o.AddComponent<InterstitialAdScene>();
        o.AddComponent<RewardedVideoAdScene>();
        frames(2);  // the handlers start, Unity Ads initialises, the first advertisements load
        // Start-up has recorded calls of its own; clearing them lets a test count just what it
        // causes.
        forget();
    }
    hp::AdServices& ads() { return *hp::AdServices::current(); }
    hp::FakeAdNetwork& fake(AdNetwork n) { return ads().fake(n); }
    size_t calls(AdNetwork n, const char* prefix) { return fake(n).count(prefix); }
    void forget() {
        for (AdNetwork n :
             {AdNetwork::UnityAds, AdNetwork::AudienceNetwork, AdNetwork::AppLovin, AdNetwork::IronSource})
            fake(n).calls.clear();
    }
};

// One row: the stored switches and the readiness of Unity Ads, and which network shows.
struct ShowAdsRow {
    const char* what;
    // As the table shows, adspur 1 suppresses everything and amazon 1 leaves the banner alone. A
    // showAds of 0 means Unity Ads with AppLovin behind it, and 1 means the Audience Network
    // interstitial. A pop of 1 opens the gate, and banner 1 is Audience Network while 2 is Unity
    // Ads.
    int adspur, amazon, showAds, pop, banner;
    bool unityReady;
    // Expected number of show calls per network, 0 or 1 in each row. The zeros matter as much as
    // the ones, since they show that no second network was started.
    size_t unityShows, audienceInterstitials, appLovinRewarded, unityBanners, audienceBanners;
};

TEST_F(AdFacade, ShowAdsPicksTheNetworkFromTheStoredSwitches) {
    // Rows three and four differ in pop alone: Unity Ads is not ready in either, so with pop 0
    // nothing shows, and with pop 1 the AppLovin rewarded interstitial takes its place.
    const ShowAdsRow rows[] = {
        {"suppressed", 1, 0, 0, 1, 2, true, 0, 0, 0, 0, 0},
        {"Unity Ads video", 0, 0, 0, 0, 0, true, 1, 0, 0, 0, 0},
        {"Unity not ready, gate closed", 0, 0, 0, 0, 0, false, 0, 0, 0, 0, 0},
        {"Unity not ready, AppLovin behind it", 0, 0, 0, 1, 0, false, 0, 0, 1, 0, 0},
        {"Audience Network interstitial", 0, 0, 1, 1, 0, true, 0, 1, 0, 0, 0},
        {"Audience Network needs the gate", 0, 0, 1, 0, 0, true, 0, 0, 0, 0, 0},
        {"unknown interstitial network", 0, 0, 5, 1, 0, true, 0, 0, 0, 0, 0},
        {"Amazon: banner only (Unity)", 0, 1, 0, 1, 2, true, 0, 0, 0, 1, 0},
        {"Audience Network banner", 0, 0, 5, 1, 1, true, 0, 0, 0, 0, 1},
        {"Audience Network banner needs the gate", 0, 0, 5, 0, 1, true, 0, 0, 0, 0, 0},
    };
    for (const ShowAdsRow& r : rows) {
        SCOPED_TRACE(r.what);
        // All five switches are written again for each row, because a show through UnityAdsHelper
        // can itself store 1 in POP and Show_Ads.
        PlayerPrefs::SetInt("adspur", r.adspur);
        PlayerPrefs::SetInt("AmazonAds", r.amazon);
        PlayerPrefs::SetInt("Show_Ads", r.showAds);
        PlayerPrefs::SetInt("POP", r.pop);
        PlayerPrefs::SetInt("banner", r.banner);
        fake(AdNetwork::UnityAds).behaviour.ready = r.unityReady;
        // Advertisements are loaded afresh for each row, since an earlier row may have used them
        // up. That leaves the switches and Unity's readiness as the things that vary.
        InterstitialAdScene::instance->LoadInterstitial();
        hp::AppLovin& al = ads().appLovin();
        al.preloadInterstitial();
        al.loadRewardedInterstitial();
        frames(2);
        // Without a loaded interstitial, a count of 0 could come from a missing advertisement and
        // not from the switches.
        ASSERT_TRUE(InterstitialAdScene::instance->isLoaded);
        forget();
        AddsCalling::Show_Ads();
        EXPECT_EQ(calls(AdNetwork::UnityAds, "show()"), r.unityShows);
        EXPECT_EQ(calls(AdNetwork::AudienceNetwork, "interstitial.show()"), r.audienceInterstitials);
        EXPECT_EQ(calls(AdNetwork::AppLovin, "showRewardedInterstitial()"), r.appLovinRewarded);
        EXPECT_EQ(calls(AdNetwork::UnityAds, "showBanner(Banner)"), r.unityBanners);
        // The prefix ends at the bracket, so the banner is counted whatever arguments the call was
        // recorded with.
        EXPECT_EQ(calls(AdNetwork::AudienceNetwork, "createAdView("), r.audienceBanners);
        frames(2);  // whatever was shown closes
    }
}

TEST_F(AdFacade, ARewardedVideoComesFromTheFirstNetworkThatHasOne) {
    PlayerPrefs::SetInt("POP", 0);
    AddsCalling::Show_Rewarded_Ads();
    // The fakes record queries as well as shows, so a total of 0 means that none of these three
    // networks was even asked.
    EXPECT_EQ(fake(AdNetwork::AudienceNetwork).calls.size() + fake(AdNetwork::UnityAds).calls.size() +
                  fake(AdNetwork::IronSource).calls.size(),
              0u)
        << "the gate is closed";

    PlayerPrefs::SetInt("POP", 1);
    ASSERT_TRUE(RewardedVideoAdScene::instance->isLoaded);
    AddsCalling::Show_Rewarded_Ads();
    EXPECT_EQ(calls(AdNetwork::AudienceNetwork, "rewardedVideo.show()"), 1u);
    EXPECT_FALSE(RewardedVideoAdScene::instance->isLoaded) << "a new one is requested";
    frames(2);

    // The Audience Network load now fails, so the choice passes to Unity Ads, whose fake is still
    // ready.
    fake(AdNetwork::AudienceNetwork).behaviour.ready = false;
    RewardedVideoAdScene::instance->LoadRewardedVideo();
    frames(2);
    forget();
    AddsCalling::Show_Rewarded_Ads();
    EXPECT_EQ(calls(AdNetwork::UnityAds, "show()"), 1u);
    frames(2);

    fake(AdNetwork::UnityAds).behaviour.ready = false;
    forget();
    AddsCalling::Show_Rewarded_Ads();
    EXPECT_EQ(calls(AdNetwork::IronSource, "showRewardedVideo()"), 1u);
    // IronSource is last in line and is told to show without being asked first whether it has a
    // video; the 0 pins that down.
    EXPECT_EQ(calls(AdNetwork::IronSource, "isRewardedVideoAvailable()"), 0u);
}

TEST_F(AdFacade, UnityResultsReachTheirCallbacksAndTheContinuation) {
    struct Row {
        hp::ShowResult outcome;
        const char* line;
        // The order counts: the callback for the result comes first and the continuation last,
        // whatever the outcome.
        const char* expected;
    } rows[] = {
        {hp::ShowResult::Finished, "The ad was successfully shown.", "finished,continue"},
        {hp::ShowResult::Skipped, "The ad was skipped before reaching the end.", "skipped,continue"},
        {hp::ShowResult::Failed, "The ad failed to be shown.", "failed,continue"},
    };
    for (const Row& r : rows) {
        fake(AdNetwork::UnityAds).behaviour.outcome = r.outcome;
        std::string seen;
        // The callbacks hold a reference to seen, which lives for one pass of the loop, so the
        // result has to arrive within the three frames that follow.
        UnityAdsHelper::ShowAd(
            "", [&] { seen += "finished,"; }, [&] { seen += "skipped,"; }, [&] { seen += "failed,"; },
            [&] { seen += "continue"; });
        frames(3);
        EXPECT_EQ(seen, r.expected);
        EXPECT_TRUE(logged(r.line)) << r.line;
    }
    EXPECT_EQ(PlayerPrefs::GetInt("POP", 0), 1) << "a ready show opens the gate";
    EXPECT_EQ(PlayerPrefs::GetInt("Show_Ads", 0), 1);
    UnityAdsHelper::ShowAd();  // drops the callbacks that refer to this test's locals
}

TEST_F(AdFacade, TheUnityPrecheckStopsOnAnUnsupportedPlatformOrAMissingId) {
    // This line comes from the helper that SetUp created, the first one to reach the end of the
    // precheck.
    EXPECT_TRUE(
        logged("Precheck done. Initializing Unity Ads for game ID 1234567 with test mode disabled..."));
    auto& o = hp::GameObject::Create("Second");
    o.AddComponent<UnityAdsHelper>();
    frames(1);
    EXPECT_TRUE(logged("Unity Ads is already initialized."));

    // New fakes drop the initialised state. Without them the third helper would stop at the same
    // message as the second and not reach the platform check.
    ads().useFakes();
    fake(AdNetwork::UnityAds).behaviour.supported = false;
    hp::GameObject::Create("Third").AddComponent<UnityAdsHelper>();
    frames(1);
    EXPECT_TRUE(logged("Unity Ads is not supported on the current runtime platform."));

    // Platform support is restored so that the game ID is the one thing left to stop the fourth
    // helper.
    fake(AdNetwork::UnityAds).behaviour.supported = true;
    hp::Settings::Set("ads.unity.game_id", "");
    hp::GameObject::Create("Fourth").AddComponent<UnityAdsHelper>().enableTestMode = true;
    frames(1);
    EXPECT_TRUE(logged("The game ID value is not set. A valid game ID is required to initialize Unity Ads."));
}

TEST_F(AdFacade, AClickedBannerGoesAwayAndAFailedOneFallsBackToAppLovin) {
    PlayerPrefs::SetInt("POP", 1);
    AdViewScene::instance->Top_Banner();
    frames(2);
    ASSERT_EQ(ads().banners().size(), 1u);
    EXPECT_EQ(ads().banners()[0].network, AdNetwork::AudienceNetwork);
    ASSERT_TRUE(AdViewScene::instance->adView);
    // Calling the handler directly stands in for a tap. The scene lets go of its view at once, and
    // the banner itself is gone a frame later.
    AdViewScene::instance->adView->onClick();
    EXPECT_FALSE(AdViewScene::instance->adView);
    frames(1);
    EXPECT_TRUE(ads().banners().empty());

    // With the Audience Network load failing, the AppLovin banner has to be the single one on
    // screen and keep the top position that was asked for.
    fake(AdNetwork::AudienceNetwork).behaviour.ready = false;
    AdViewScene::instance->Top_Banner();
    frames(2);
    ASSERT_EQ(ads().banners().size(), 1u);
    EXPECT_EQ(ads().banners()[0].network, AdNetwork::AppLovin);
    EXPECT_EQ(ads().banners()[0].position, hp::BannerPosition::TopCenter);
}

}  // namespace
