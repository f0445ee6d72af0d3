// The advertising networks: desktop behaviour from settings and its placeholder, the scripted fakes,
// callback order and lifetime of Audience Network objects, banners.

#include "platform/ads/AdServices.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/app/Log.h"
#include "platform/core/GameObject.h"
#include "platform/settings/Settings.h"

namespace hp {
namespace {

namespace fs = std::filesystem;

// Runs the advertising networks behind AdServices in two modes: the desktop one, driven by
// settings and the engine's clock, and the fakes, driven by their behaviour fields. Each test gets
// a new temporary root folder and a new engine, and ads_ is fetched once that engine exists. Time
// passes only through advance() and frames(), so load delays, the placeholder's countdown and the
// callbacks fall at known points. The tests compare the recorded callbacks and calls in order,
// since the order is part of what is promised.
class AdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "hp-ads-XXXXXX").string();
        // mkdtemp writes the final name over the XXXXXX, so it needs the string's own writable
        // buffer.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        EngineOptions o;
        o.root = root_;  // no config/settings.json: the built-in defaults apply
        o.seed = 1;
        engine_ = std::make_unique<Engine>(o);
        ads_ = AdServices::current();
        ASSERT_NE(ads_, nullptr);
    }
    void TearDown() override {
        // The engine goes before its root folder does, so it never runs on a folder that has been
        // deleted. ads_ must not be used after this.
        engine_.reset();
        fs::remove_all(root_);
    }
    void advance(double s) { engine_->advance(s); }
    void frames(int n) { engine_->frames(n); }
    bool logged(std::string_view t) { return engine_->capturedLog().contains(t); }

    fs::path root_;
    std::unique_ptr<Engine> engine_;
    AdServices* ads_ = nullptr;
};

TEST_F(AdsTest, DesktopUnityTimingAndOutcomeComeFromSettings) {
    Settings::Set("ads.unity.load_delay", "0.5");
    Settings::Set("ads.placeholder_seconds", "2");
    Settings::Set("ads.unity.show_outcome", "skipped");
    UnityAds& u = ads_->unity();
    EXPECT_FALSE(ads_->usingFakes());
    EXPECT_TRUE(u.isSupported());
    u.initialize("1234567", false);
    // 0.4 s and then 0.2 s more lie on either side of the 0.5 s load delay.
    advance(0.4);
    EXPECT_FALSE(u.isInitialized());
    EXPECT_FALSE(u.isReady(""));
    advance(0.2);
    EXPECT_TRUE(u.isInitialized());
    EXPECT_TRUE(u.isReady(""));

    std::vector<ShowResult> results;
    u.show("", [&](ShowResult r) { results.push_back(r); });
    auto p = ads_->placeholder();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->network, AdNetwork::UnityAds);
    EXPECT_EQ(p->kind, AdKind::Video);
    EXPECT_NEAR(p->secondsLeft, 2.0, 1e-6);
    EXPECT_TRUE(u.isShowing());
    EXPECT_FALSE(u.isReady(""));
    advance(1.0);
    ASSERT_TRUE(ads_->placeholder());
    // The wider tolerance leaves room for a clock that moves in whole frames.
    EXPECT_NEAR(ads_->placeholder()->secondsLeft, 1.0, 0.02);
    EXPECT_TRUE(results.empty());
    // 2.05 s in all, just past the placeholder's two seconds. The reload has then run for at most
    // about 0.05 s of its 0.5 s, so the placement is not ready yet.
    advance(1.05);
    EXPECT_FALSE(ads_->placeholder());  // closed itself
    EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Skipped});
    EXPECT_FALSE(u.isShowing());
    // The placement reloads for load_delay seconds after the show.
    EXPECT_FALSE(u.isReady(""));
    advance(0.55);
    EXPECT_TRUE(u.isReady(""));
}

TEST_F(AdsTest, DesktopReadinessIsReadFromSettingsAtEachRequest) {
    // Turns every network's readiness off before anything is loaded, so each of them meets the
    // refusal in its own way: a result, an event or a plain false.
    for (const char* n : {"unity", "audience_network", "applovin", "ironsource"})
        Settings::Set(std::string("ads.") + n + ".ready", "false");
    Settings::Set("ads.audience_network.show_outcome", "failed");

    ads_->unity().initialize("1234567", true);
    std::vector<std::string> events;
    auto inter = ads_->audienceNetwork().createInterstitial("111_222");
    inter->onLoaded = [&] { events.push_back("loaded"); };
    inter->onFailedToLoad = [&](const std::string& e) { events.push_back("failed: " + e); };
    inter->onScreenDestroyed = [&] { events.push_back("screen destroyed"); };
    inter->onClosed = [&] { events.push_back("closed"); };
    inter->load();
    ads_->appLovin().preloadInterstitial();
    ads_->ironSource().init("");
    advance(1.1);  // every load_delay (1 s by default) has passed

    std::vector<ShowResult> results;
    // Initialising and having something to show are separate: the network is up although its
    // placement is not ready.
    EXPECT_TRUE(ads_->unity().isInitialized());
    EXPECT_FALSE(ads_->unity().isReady(""));
    ads_->unity().show("rewardedVideo", [&](ShowResult r) { results.push_back(r); });
    EXPECT_FALSE(ads_->placeholder());
    EXPECT_TRUE(results.empty());  // never inside the call
    // The failure is handed over on the next frame, so a caller can finish its own work after
    // show() before the callback runs.
    frames(1);
    EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Failed});
    EXPECT_EQ(events, std::vector<std::string>{"failed: No fill"});
    EXPECT_FALSE(ads_->appLovin().hasPreloadedInterstitial());
    ads_->appLovin().showInterstitial();
    EXPECT_FALSE(ads_->placeholder());
    EXPECT_FALSE(ads_->ironSource().isRewardedVideoAvailable());
    EXPECT_TRUE(logged("ads: ironSource (desktop) has no application key"));

    // The two checks below turn true without another load or init, because readiness is looked up
    // when asked. The Audience Network object already got its failure, so it has to load again.
    for (const char* n : {"audience_network", "applovin", "ironsource"})
        Settings::Set(std::string("ads.") + n + ".ready", "true");
    EXPECT_TRUE(ads_->appLovin().hasPreloadedInterstitial());
    EXPECT_TRUE(ads_->ironSource().isRewardedVideoAvailable());
    inter->load();
    advance(1.1);
    ASSERT_TRUE(inter->isValid());
    // show() returns true even though the outcome is a failure; the failure arrives a frame later
    // as onScreenDestroyed, and onClosed is not called.
    EXPECT_TRUE(inter->show());
    EXPECT_FALSE(ads_->placeholder());  // "failed": the ad screen goes away without a placeholder
    frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"failed: No fill", "loaded", "screen destroyed"}));
}

TEST_F(AdsTest, UnsupportedUnityNeverInitialises) {
    Settings::Set("ads.unity.supported", "false");
    ads_->unity().initialize("1234567", false);
    // Twice the default load delay, so an initialisation that was merely late would have shown by
    // now.
    advance(2);
    EXPECT_FALSE(ads_->unity().isSupported());
    EXPECT_FALSE(ads_->unity().isInitialized());
}

TEST_F(AdsTest, RewardedVideoCallbacksFollowTheOutcome) {
    // The reward is validated only if the video finished and the network confirms it; a skipped
    // one is refused even with validated set. The reward answer comes before closed, so a handler
    // of onClosed can already rely on it. A failed show gives neither an impression nor a reward
    // answer.
    struct Case {
        ShowResult outcome;
        bool validated;
        std::vector<std::string> events;
    } cases[] = {
        {ShowResult::Finished, true, {"loaded", "impression", "validated", "closed"}},
        {ShowResult::Finished, false, {"loaded", "impression", "not validated", "closed"}},
        {ShowResult::Skipped, true, {"loaded", "impression", "not validated", "closed"}},
        {ShowResult::Failed, true, {"loaded", "screen destroyed"}},
    };
    for (const Case& c : cases) {
        ads_->useFakes();
        // Both fields are written in every round, so no value is left over from the case before.
        ads_->fake(AdNetwork::AudienceNetwork).behaviour.outcome = c.outcome;
        ads_->fake(AdNetwork::AudienceNetwork).behaviour.rewardValidated = c.validated;
        std::vector<std::string> events;
        auto v = ads_->audienceNetwork().createRewardedVideo("111_333");
        v->onLoaded = [&] { events.push_back("loaded"); };
        v->onImpression = [&] { events.push_back("impression"); };
        v->onRewardValidated = [&] { events.push_back("validated"); };
        v->onRewardNotValidated = [&] { events.push_back("not validated"); };
        v->onClosed = [&] { events.push_back("closed"); };
        v->onScreenDestroyed = [&] { events.push_back("screen destroyed"); };
        v->load();
        EXPECT_FALSE(v->isValid());
        // A fake needs one frame to load, so the object is not valid straight after load().
        frames(1);
        ASSERT_TRUE(v->isValid());
        EXPECT_TRUE(v->show());
        // The show uses the advertisement up at once, not when it closes; a second show() is
        // refused while the first is still running.
        EXPECT_FALSE(v->isValid());
        EXPECT_FALSE(v->show());  // shown once
        frames(3);
        EXPECT_EQ(events, c.events) << displayName(c.outcome) << " validated=" << c.validated;
        EXPECT_FALSE(ads_->placeholder());
    }
}

// An advertisement can end in three ways while its load is still pending: it is disposed, its last
// reference is dropped, or its owner object is destroyed. In none of them may a callback arrive
// later, since what it captured could be gone.
TEST_F(AdsTest, AudienceCallbacksStopWithTheirObject) {
    ads_->useFakes();
    AudienceNetwork& an = ads_->audienceNetwork();
    int calls = 0;
    auto counted = [&](std::shared_ptr<AudienceInterstitialAd> ad) {
        ad->onLoaded = [&] { ++calls; };
        ad->onFailedToLoad = [&](const std::string&) { ++calls; };
        ad->load();
        return ad;
    };
    auto disposed = counted(an.createInterstitial("1_1"));
    disposed->dispose();
    auto dropped = counted(an.createInterstitial("1_2"));
    // This was the only reference the test held, and no dispose() comes before it.
    dropped.reset();
    GameObject& owner = GameObject::Create("AdHolder");
    auto owned = an.createInterstitial("1_3");
    owned->registerOwner(owner);
    // owned keeps its own reference here, so it is the owner's destruction and not a lost
    // reference that silences the callbacks.
    counted(owned);
    Destroy(owner);
    frames(2);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(owned->isValid());
    EXPECT_FALSE(disposed->show());

    // A callback may replace the advertisement it belongs to (the game reloads from onClosed).
    std::shared_ptr<AudienceInterstitialAd> current = an.createInterstitial("1_4");
    int loads = 0;
    // A std::function, because the handler calls wire again for each replacement. The lambdas hold
    // current, loads and wire by reference, so all three must outlive the advertisement.
    std::function<void()> wire = [&] {
        current->onLoaded = [&] { ++loads; };
        current->onClosed = [&] {
            // This drops the test's reference to the advertisement whose onClosed is running, so
            // that object has to survive until its own callback returns.
            current = an.createInterstitial("1_4");
            wire();
            current->load();
        };
    };
    wire();
    current->load();
    frames(1);
    ASSERT_TRUE(current->show());
    frames(3);
    // One load from the first call and one from the replacement; the replacement has loaded but is
    // not shown.
    EXPECT_EQ(loads, 2);
    EXPECT_TRUE(current->isValid());
}

TEST_F(AdsTest, BannersShowMoveAndGo) {
    ads_->useFakes();
    auto view = ads_->audienceNetwork().createAdView("1_5", 50);
    EXPECT_FALSE(view->show(BannerPosition::Top));  // not loaded yet
    view->load();
    frames(1);
    ASSERT_TRUE(view->show(BannerPosition::Top));
    ASSERT_EQ(ads_->banners().size(), 1u);
    EXPECT_EQ(ads_->banners()[0].network, AdNetwork::AudienceNetwork);
    EXPECT_EQ(ads_->banners()[0].position, BannerPosition::Top);
    EXPECT_EQ(ads_->banners()[0].heightPoints, 50);
    // Showing the same view again moves its banner to the new place and adds no second one, so the
    // count stays at 1.
    ASSERT_TRUE(view->show(0.0f, 100.0f));
    ASSERT_EQ(ads_->banners().size(), 1u);
    EXPECT_EQ(ads_->banners()[0].position, BannerPosition::Custom);
    EXPECT_EQ(ads_->banners()[0].y, 100.0f);
    view->dispose();
    EXPECT_TRUE(ads_->banners().empty());

    UnityAds& u = ads_->unity();
    u.showBanner("Banner");  // before initialisation: nothing
    u.initialize("1234567", false);
    frames(1);
    u.showBanner("Banner");
    frames(1);
    ASSERT_EQ(ads_->banners().size(), 1u);
    EXPECT_EQ(ads_->banners()[0].position, BannerPosition::BottomCenter);
    // Moves the banner that is already up, at once and without another showBanner().
    u.setBannerPosition(BannerPosition::TopCenter);
    EXPECT_EQ(ads_->banners()[0].position, BannerPosition::TopCenter);
    u.hideBanner(false);
    EXPECT_TRUE(ads_->banners().empty());

    ads_->appLovin().showBanner(BannerPosition::TopCenter);
    ASSERT_EQ(ads_->banners().size(), 1u);
    EXPECT_EQ(ads_->banners()[0].network, AdNetwork::AppLovin);
}

TEST_F(AdsTest, FakesRecordEveryCallAndHideSecrets) {
    ads_->useFakes();
    EXPECT_TRUE(ads_->usingFakes());
    FakeAdNetwork& lovin = ads_->fake(AdNetwork::AppLovin);
    // The behaviour is set before the show that it has to stretch.
    lovin.behaviour.showSeconds = 5;  // stays up while Unity tries to show
    AppLovin& al = ads_->appLovin();
    al.setSdkKey("fake-sdk-key-for-tests");
    al.initializeSdk();
    al.preloadInterstitial();
    frames(1);
    EXPECT_TRUE(al.hasPreloadedInterstitial());
    al.showInterstitial();
    ASSERT_TRUE(ads_->placeholder());
    EXPECT_EQ(ads_->placeholder()->network, AdNetwork::AppLovin);
    EXPECT_FALSE(al.hasPreloadedInterstitial());  // used up by the show
    // Queries are recorded like commands, so both readiness checks made by this test appear in the
    // list; another check above would change it. Keys are replaced before they are recorded.
    EXPECT_EQ(lovin.calls, (std::vector<std::string>{"setSdkKey(<hidden>)", "initializeSdk()",
                                                     "preloadInterstitial()", "hasPreloadedInterstitial()",
                                                     "showInterstitial()", "hasPreloadedInterstitial()"}));

    // One full-screen advertisement at a time.
    UnityAds& u = ads_->unity();
    u.initialize("1234567", false);
    frames(1);
    std::vector<ShowResult> results;
    // The AppLovin placeholder is still up, so this show fails on the next frame and leaves that
    // placeholder alone.
    u.show("", [&](ShowResult r) { results.push_back(r); });
    frames(1);
    EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Failed});
    EXPECT_EQ(ads_->placeholder()->network, AdNetwork::AppLovin);

    FakeAdNetwork& unity = ads_->fake(AdNetwork::UnityAds);
    // Takes effect at the next question, although the network is already initialised and loaded.
    unity.behaviour.ready = false;
    EXPECT_FALSE(u.isReady("video"));
    // The text is matched as the start of a call. The show() above left no isReady entry of its
    // own, so there is only the one from the line before.
    EXPECT_EQ(unity.count("isReady("), 1u);
    EXPECT_EQ(unity.calls.back(), "isReady(video)");

    ads_->ironSource().init("fake-app-key-for-tests");
    EXPECT_EQ(ads_->fake(AdNetwork::IronSource).calls, std::vector<std::string>{"init(<hidden>)"});
    // The keys must be missing from the log as well as from the recorded calls.
    EXPECT_FALSE(logged("fake-sdk-key-for-tests"));
    EXPECT_FALSE(logged("fake-app-key-for-tests"));

    // Back to desktop: the fake's placeholder is dropped, nothing more is recorded.
    ads_->useDesktop();
    EXPECT_FALSE(ads_->placeholder());
    // The fake's record can still be read after the switch, which lets the test see that the
    // desktop query adds nothing to it.
    size_t recorded = unity.calls.size();
    ads_->unity().isReady("");
    EXPECT_EQ(unity.calls.size(), recorded);
}

// ironSource loads its next video by itself, so its cycle is 0.5 s of loading, 1 s of placeholder
// and 0.5 s of loading again. AppLovin has to be asked for each load.
TEST_F(AdsTest, DesktopRewardedVideosComeBackAfterEachShow) {
    Settings::Set("ads.ironsource.load_delay", "0.5");
    Settings::Set("ads.applovin.load_delay", "0.5");
    Settings::Set("ads.placeholder_seconds", "1");
    IronSource& is = ads_->ironSource();
    is.init("");
    EXPECT_FALSE(is.isRewardedVideoAvailable());
    advance(0.55);
    ASSERT_TRUE(is.isRewardedVideoAvailable());
    is.showRewardedVideo();
    ASSERT_TRUE(ads_->placeholder());
    EXPECT_EQ(ads_->placeholder()->kind, AdKind::RewardedVideo);
    EXPECT_FALSE(is.isRewardedVideoAvailable());
    // Ends the placeholder with about 0.05 s to spare, far less than the reload needs.
    advance(1.05);
    EXPECT_FALSE(ads_->placeholder());
    EXPECT_FALSE(is.isRewardedVideoAvailable());
    advance(0.55);
    EXPECT_TRUE(is.isRewardedVideoAvailable());

    AppLovin& al = ads_->appLovin();
    al.loadRewardedInterstitial();
    advance(0.55);
    ASSERT_TRUE(al.isRewardedInterstitialReady());
    al.showRewardedInterstitial();
    ASSERT_TRUE(ads_->placeholder());
    EXPECT_EQ(ads_->placeholder()->kind, AdKind::RewardedInterstitial);
    EXPECT_FALSE(al.isRewardedInterstitialReady());  // AppLovin does not reload by itself
    // Past the one second of the placeholder, so the outcome has been logged by the next line.
    advance(1.05);
    EXPECT_TRUE(logged("ads: AppLovin rewarded interstitial ended: completed"));
    EXPECT_FALSE(al.isRewardedInterstitialReady());
}

}  // namespace
}  // namespace hp
