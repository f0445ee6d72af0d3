/*
 * Shows banners, interstitials and rewarded videos through several ad networks, moving to another
 * when one has nothing ready. `UnityAdsHelper` is used through static calls, while the three scene
 * components publish themselves in `instance` from `Start`, so callers test that reference first.
 * The two full-screen components keep a next ad and a shown ad apart, which lets a replacement
 * load while the earlier one is still on screen. The "POP" preference, set when a Unity ad is
 * about to show, gates `ShowInterstitial` and the AppLovin fallback.
 */
#include "monetisation/AdHandlers.h"

#include "monetisation/AddIds.h"
#include "platform/ads/AdServices.h"
#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Time.h"

using hp::PlayerPrefs;

namespace {

// Looks the services up afresh on each call, so no pointer is kept across frames. Null means they
// are not running; the warning is logged here and callers just leave.
hp::AdServices* ads() {
    hp::AdServices* s = hp::AdServices::current();
    if (!s) hp::log::Warning("ads: no advertising services are running");
    return s;
}

// A missing entry counts as 0, so the gate is closed until `ShowAd` has found a Unity zone ready
// once. The value is a stored preference and therefore outlives the session.
bool pop() {
    return PlayerPrefs::GetInt("POP", 0) == 1;
}

// AppLovin's own fallback of a Unity Ads show: the rewarded interstitial, else the interstitial.
void appLovinFallback(hp::AppLovin& al) {
    if (al.isRewardedInterstitialReady()) {
        al.showRewardedInterstitial();
        // Requests the next ad right after showing this one, so a later fallback has something to
        // find.
        al.loadRewardedInterstitial();
    } else if (al.hasPreloadedInterstitial()) {
        al.showInterstitial();
        al.preloadInterstitial();
    }
}

}  // namespace

// ---- UnityAdsHelper ----

std::function<void()> UnityAdsHelper::_handleFinished;
std::function<void()> UnityAdsHelper::_handleSkipped;
std::function<void()> UnityAdsHelper::_handleFailed;
std::function<void()> UnityAdsHelper::_onContinue;

// A missing service reads as false here and in the queries below, so callers need no null check of
// their own.
bool UnityAdsHelper::isShowing() {
    hp::AdServices* s = ads();
    return s && s->unity().isShowing();
}
bool UnityAdsHelper::isSupported() {
    hp::AdServices* s = ads();
    return s && s->unity().isSupported();
}
bool UnityAdsHelper::isInitialized() {
    hp::AdServices* s = ads();
    return s && s->unity().isInitialized();
}
bool UnityAdsHelper::IsReady() {
    return IsReady("");
}
bool UnityAdsHelper::IsReady(const std::string& zoneID) {
    hp::AdServices* s = ads();
    return s && s->unity().isReady(zoneID);
}

// Tries Unity first and AppLovin second. The callbacks belong to the Unity show alone: when the
// zone is not ready none of them runs, not even `onContinue`, so a caller must not rely on them to
// resume the game.
void UnityAdsHelper::ShowAd(const std::string& zoneID, std::function<void()> handleFinished,
                            std::function<void()> handleSkipped, std::function<void()> handleFailed,
                            std::function<void()> onContinue) {
    // Stored in static members because the result arrives later through a static function that
    // carries only the outcome. A new call replaces all four, so at most one set is pending.
    _handleFinished = std::move(handleFinished);
    _handleSkipped = std::move(handleSkipped);
    _handleFailed = std::move(handleFailed);
    _onContinue = std::move(onContinue);
    hp::AdServices* s = ads();
    if (!s) return;
    if (s->unity().isReady(zoneID)) {
        // Written before the show, so the gate is already open by the time the result callback
        // runs.
        PlayerPrefs::SetInt("POP", 1);
        PlayerPrefs::SetInt("Show_Ads", 1);
        hp::log::Info("Showing ad now...");
        s->unity().show(zoneID, &UnityAdsHelper::HandleShowResult);
        return;
    }
    hp::log::Warning("Unable to show ad. The ad placement zone {} is not ready.",
                     zoneID.empty() ? std::string("default") : zoneID);
    // On a fresh install with no Unity ad ready yet, the call ends here with only the warning
    // above.
    if (!pop()) return;
    appLovinFallback(s->appLovin());
    // Refreshes the Audience Network interstitial as well, if its component has started. This only
    // loads and shows nothing, so it cannot lead back into `ShowAd`.
    if (InterstitialAdScene::instance) InterstitialAdScene::instance->LoadInterstitial();
}

void UnityAdsHelper::HandleShowResult(hp::ShowResult result) {
    // Copies: a callback may start another show, which replaces the stored ones.
    auto finished = _handleFinished, skipped = _handleSkipped, failed = _handleFailed, cont = _onContinue;
    switch (result) {
        case hp::ShowResult::Finished:
            hp::log::Info("The ad was successfully shown.");
            if (finished) finished();
            break;
        case hp::ShowResult::Failed:
            hp::log::Error("The ad failed to be shown.");
            if (failed) failed();
            break;
        case hp::ShowResult::Skipped:
            hp::log::Warning("The ad was skipped before reaching the end.");
            if (skipped) skipped();
            break;
    }
    // Runs after the callback for the outcome, whether the ad finished, failed or was skipped, so
    // work needed in all three cases belongs in `onContinue`.
    if (cont) cont();
}

void UnityAdsHelper::ShowBannerAd() {
    hp::AdServices* s = ads();
    if (!s) return;
    s->unity().showBanner("Banner");
    s->unity().setBannerPosition(hp::BannerPosition::TopCenter);
}

void UnityAdsHelper::Hidee() {
    if (hp::AdServices* s = ads()) s->unity().hideBanner(false);
}

// Each check returns before `initialize`, so the network is started only with services running, a
// supported platform, no earlier initialisation and a non-empty game ID.
void UnityAdsHelper::Start() {
    hp::log::Info("Running precheck for Unity Ads initialization...");
    std::string gameId = AddIds::UnityAdId();
    hp::AdServices* s = ads();
    if (!s) return;
    hp::UnityAds& u = s->unity();
    if (!u.isSupported()) {
        hp::log::Warning("Unity Ads is not supported on the current runtime platform.");
        return;
    }
    // The initialised state belongs to the service rather than to this component, so a second
    // helper created later stops here.
    if (u.isInitialized()) {
        hp::log::Warning("Unity Ads is already initialized.");
        return;
    }
    if (gameId.empty()) {
        hp::log::Error("The game ID value is not set. A valid game ID is required to initialize Unity Ads.");
        return;
    }
    bool development = hp::Debug::isDebugBuild();
    if (enableTestMode && !development)
        hp::log::Warning(
            "Development Build must be enabled in Build Settings to enable test mode for Unity Ads.");
    // Both conditions are needed: a release build with `enableTestMode` set logs the warning and
    // still initialises with test mode off.
    bool testMode = development && enableTestMode;
    hp::log::Info("Precheck done. Initializing Unity Ads for game ID {} with test mode {}...", gameId,
                  testMode ? "enabled" : "disabled");
    u.initialize(gameId, testMode);
    StartSequence(WatchInitialisation());
}

// Polls every 0.1 s purely to log the duration, so the figure is coarse by about one interval.
// Nothing waits for this sequence; other code asks `isInitialized` or `IsReady`.
hp::Sequence UnityAdsHelper::WatchInitialisation() {
    float started = hp::Time::time();
    while (!isInitialized()) co_await hp::WaitSeconds(0.1f);
    hp::log::Info("Unity Ads was initialized in {:.1f} seconds.", hp::Time::time() - started);
}

// ---- AdViewScene ----

hp::Ref<AdViewScene> AdViewScene::instance;

// The network is initialised in `Awake`, ahead of `Start` and any banner request. The orientation
// read here is the baseline that `Update` compares with.
void AdViewScene::Awake() {
    if (hp::AdServices* s = ads()) s->audienceNetwork().initialize();
    currentDeviceOrientation = hp::Device::Orientation();
}

void AdViewScene::Start() {
    instance = this;
}

void AdViewScene::Top_Banner() {
    CreateBanner(TOP);
}

void AdViewScene::Bottom_Banner() {
    CreateBanner(BOTTOM);
}

// Builds a new banner for the given edge. The old one is disposed before the services are looked
// up, so if they are missing the screen ends up with no banner.
void AdViewScene::CreateBanner(AdPosition edge) {
    if (adView) {
        adView->dispose();
        adView.reset();
    }
    hp::AdServices* s = ads();
    if (!s) return;
    adView = s->audienceNetwork().createAdView(AddIds::FBBanner(), 50);
    adView->registerOwner(hp::Ref<hp::GameObject>(&gameObject()));
    currentAdViewPosition = edge;
    // The callbacks are stored inside the ad, so capturing a shared pointer would make the ad own
    // itself and never be freed. The weak pointer lets them notice that it has gone.
    std::weak_ptr<hp::AudienceAdView> weak = adView;
    hp::Ref<AdViewScene> self(this);
    // The banner becomes visible only once loaded, at the edge captured when it was requested.
    adView->onLoaded = [weak, edge] {
        hp::log::Info("Ads Loaded");
        if (auto v = weak.lock())
            v->show(edge == BOTTOM ? hp::BannerPosition::Bottom : hp::BannerPosition::Top);
    };
    // AppLovin takes over when this network has no banner. The services are looked up again
    // because the failure can arrive long after the request.
    adView->onFailedToLoad = [](const std::string&) {
        if (hp::AdServices* s = hp::AdServices::current())
            s->appLovin().showBanner(hp::BannerPosition::TopCenter);
    };
    adView->onImpression = [] {};
    // A click closes the banner. The member is cleared only if it still holds this ad, since
    // `CreateBanner` may have put a newer one there; `v` keeps the ad alive during the reset.
    adView->onClick = [self, weak] {
        auto v = weak.lock();
        if (!v) return;
        v->dispose();
        if (self && self->adView == v) self->adView.reset();
    };
    // Called last, so every callback is in place before a result can arrive.
    adView->load();
}

// Disposes of the banner rather than just hiding it; showing one again takes a new `Top_Banner` or
// `Bottom_Banner` request.
void AdViewScene::Hide() {
    if (adView) {
        adView->dispose();
        adView.reset();
    }
    hp::log::Info("AdViewTest was destroyed!");
}

// Steps through CUSTOM, TOP, BOTTOM and back to CUSTOM; any other value also goes to CUSTOM.
void AdViewScene::ChangePosition() {
    switch (currentAdViewPosition) {
        case CUSTOM:
            SetAdViewPosition(TOP);
            break;
        case TOP:
            SetAdViewPosition(BOTTOM);
            break;
        default:
            SetAdViewPosition(CUSTOM);
            break;
    }
}

// A known position is remembered even with no banner present, while an unknown one returns early
// and leaves the stored value as it was.
void AdViewScene::SetAdViewPosition(int position) {
    switch (position) {
        case CUSTOM:
            if (adView) adView->show(0.0f, 100.0f);
            break;
        case TOP:
            if (adView) adView->show(hp::BannerPosition::Top);
            break;
        case BOTTOM:
            if (adView) adView->show(hp::BannerPosition::Bottom);
            break;
        default:
            return;
    }
    currentAdViewPosition = position;
}

// After a rotation the same position is applied again, because the screen edges have moved. The
// new orientation is then stored, so this happens once per change.
void AdViewScene::Update() {
    hp::DeviceOrientation now = hp::Device::Orientation();
    if (now != currentDeviceOrientation) {
        SetAdViewPosition(currentAdViewPosition);
        currentDeviceOrientation = now;
    }
}

// The three ad scenes form a ring: this one leads to the rewarded video, that to the interstitial,
// and that back here.
void AdViewScene::NextScene() {
    hp::SceneManager::LoadScene("RewardedVideoAdScene");
}

// ---- InterstitialAdScene ----

hp::Ref<InterstitialAdScene> InterstitialAdScene::instance;

void InterstitialAdScene::Awake() {
    if (hp::AdServices* s = ads()) s->audienceNetwork().initialize();
}

// `instance` is empty until this runs, which is why `ShowAd` tests it before asking for a load.
void InterstitialAdScene::Start() {
    instance = this;
    LoadInterstitial();
}

// Replaces the next ad with a fresh request. Until `onLoaded` arrives, `isLoaded` stays false and
// `ShowInterstitial` turns to the other networks.
void InterstitialAdScene::LoadInterstitial() {
    hp::AdServices* s = ads();
    if (!s) return;
    // An ad that was shown may still be on screen, so it is left alone and `shown_` keeps it alive
    // until it closes. Any other predecessor is disposed of here.
    if (interstitialAd && interstitialAd != shown_) interstitialAd->dispose();
    interstitialAd = s->audienceNetwork().createInterstitial(AddIds::FBInit());
    isLoaded = false;  // the new one is not loaded yet, whatever the one it replaces was
    interstitialAd->registerOwner(hp::Ref<hp::GameObject>(&gameObject()));
    std::weak_ptr<hp::AudienceInterstitialAd> weak = interstitialAd;
    hp::Ref<InterstitialAdScene> self(this);
    interstitialAd->onLoaded = [self, weak] {
        if (!self) return;
        // A late answer from an ad that has since been replaced must not mark the current one as
        // loaded, so the two pointers are compared.
        if (weak.lock() == self->interstitialAd) {
            self->isLoaded = true;
            self->didClose = false;
        }
        hp::log::Info("Interstitial ad loaded.");
    };
    interstitialAd->onFailedToLoad = [](const std::string& error) {
        hp::log::Info("Interstitial ad failed to load with error: {}", error);
    };
    interstitialAd->onImpression = [] { hp::log::Info("Interstitial ad logged impression."); };
    interstitialAd->onClick = [] { hp::log::Info("Interstitial ad clicked."); };
    // After a normal show the member already holds the next ad, so only `shown_` matches and the
    // preloaded one survives. If no replacement was made, both members point to the closed ad and
    // both are cleared.
    interstitialAd->onClosed = [self, weak] {
        if (!self) return;
        self->didClose = true;
        if (auto ad = weak.lock()) {
            ad->dispose();
            if (self->shown_ == ad) self->shown_.reset();
            if (self->interstitialAd == ad) self->interstitialAd.reset();
        }
        hp::log::Info("Interstitial ad did close.");
    };
    // The ad screen can disappear without a close event. The reference is dropped so that the old
    // ad is not held on to, and `didClose` tells the two endings apart in the log.
    interstitialAd->onScreenDestroyed = [self, weak] {
        if (!self) return;
        if (auto ad = weak.lock(); ad && self->shown_ == ad) self->shown_.reset();
        if (!self->didClose) {
            hp::log::Info("Interstitial activity destroyed without being closed first.");
            hp::log::Info("Game should resume.");
        }
    };
    interstitialAd->load();
}

// Does nothing until the "POP" gate is open. Past it, the preloaded Audience Network ad has
// priority, and every path that finds the services running ends by requesting new ads.
void InterstitialAdScene::ShowInterstitial() {
    if (!pop()) return;
    hp::AdServices* s = ads();
    if (!s) return;
    hp::AppLovin& al = s->appLovin();
    if (isLoaded && interstitialAd) {
        // `shown_` is set only if the show started. An ad that refused stays an ordinary
        // predecessor, which the `LoadInterstitial` call below disposes of.
        if (interstitialAd->show()) shown_ = interstitialAd;
        isLoaded = false;
    } else {
        if (al.isRewardedInterstitialReady()) {
            al.showInterstitial();
            al.preloadInterstitial();
        } else if (s->ironSource().isRewardedVideoAvailable()) {
            s->ironSource().showRewardedVideo();
        } else {
            // Last resort, reached when neither AppLovin nor ironSource reported an ad. `ShowAd`
            // runs without callbacks here.
            UnityAdsHelper::ShowAd();
        }
        al.preloadInterstitial();
    }
    // Must follow the assignment to `shown_`; loading earlier would dispose of the ad that is
    // being displayed.
    LoadInterstitial();
    al.preloadInterstitial();
    if (RewardedVideoAdScene::instance) RewardedVideoAdScene::instance->LoadRewardedVideo();
}

// Dropping the references here matters because callbacks may still fire afterwards; they test
// `self` before touching the component.
void InterstitialAdScene::OnDestroy() {
    if (interstitialAd) interstitialAd->dispose();
    interstitialAd.reset();
    shown_.reset();
    hp::log::Info("InterstitialAdTest was destroyed!");
}

void InterstitialAdScene::NextScene() {
    hp::SceneManager::LoadScene("AdViewScene");
}

// ---- RewardedVideoAdScene ----

hp::Ref<RewardedVideoAdScene> RewardedVideoAdScene::instance;

void RewardedVideoAdScene::Awake() {
    if (hp::AdServices* s = ads()) s->audienceNetwork().initialize();
}

// Publishes the component and starts the first load, so a video can be ready before anyone asks
// for one.
void RewardedVideoAdScene::Start() {
    instance = this;
    LoadRewardedVideo();
}

void RewardedVideoAdScene::LoadRewardedVideo() {
    hp::AdServices* s = ads();
    if (!s) return;
    // Same rule as for interstitials: a video that is being shown is not disposed of, only an
    // unused one.
    if (rewardedVideoAd && rewardedVideoAd != shown_) rewardedVideoAd->dispose();
    rewardedVideoAd = s->audienceNetwork().createRewardedVideo(AddIds::FBRv());
    isLoaded = false;
    rewardedVideoAd->registerOwner(hp::Ref<hp::GameObject>(&gameObject()));
    std::weak_ptr<hp::AudienceRewardedVideoAd> weak = rewardedVideoAd;
    hp::Ref<RewardedVideoAdScene> self(this);
    // The video counts as ready only if it is still the current one. `didClose` is reset at the
    // same point, ready for the next showing.
    rewardedVideoAd->onLoaded = [self, weak] {
        if (!self) return;
        if (weak.lock() == self->rewardedVideoAd) {
            self->isLoaded = true;
            self->didClose = false;
        }
        hp::log::Info("RewardedVideo ad loaded.");
    };
    rewardedVideoAd->onFailedToLoad = [](const std::string& error) {
        hp::log::Info("RewardedVideo ad failed to load with error: {}", error);
    };
    rewardedVideoAd->onImpression = [] { hp::log::Info("RewardedVideo ad logged impression."); };
    rewardedVideoAd->onClick = [] { hp::log::Info("RewardedVideo ad clicked."); };
    // Validation is only logged, here and in the handler below; neither grants anything to the
    // player.
    rewardedVideoAd->onRewardValidated = [] { hp::log::Info("Rewarded video ad validated by server"); };
    rewardedVideoAd->onRewardNotValidated = [] {
        hp::log::Info("Rewarded video ad not validated, or no response from server");
    };
    // When the video was shown without a replacement being requested, `shown_` and
    // `rewardedVideoAd` are the same object and both are cleared. A newer request in
    // `rewardedVideoAd` is left untouched.
    rewardedVideoAd->onClosed = [self, weak] {
        if (!self) return;
        self->didClose = true;
        if (auto ad = weak.lock()) {
            ad->dispose();
            if (self->shown_ == ad) self->shown_.reset();
            if (self->rewardedVideoAd == ad) self->rewardedVideoAd.reset();
        }
        hp::log::Info("Rewarded video ad did close.");
    };
    rewardedVideoAd->onScreenDestroyed = [self, weak] {
        if (!self) return;
        if (auto ad = weak.lock(); ad && self->shown_ == ad) self->shown_.reset();
        if (!self->didClose) {
            hp::log::Info("Rewarded video activity destroyed without being closed first.");
            hp::log::Info("Game should resume. User should not get a reward.");
        }
    };
    rewardedVideoAd->load();
}

// Unlike `ShowInterstitial` this does not consult the "POP" gate. A loaded video is shown and the
// method returns without requesting another; the next call then finds `isLoaded` false, tries
// Unity and starts a new load.
void RewardedVideoAdScene::ShowRewardedVideo() {
    if (isLoaded && rewardedVideoAd) {
        if (rewardedVideoAd->show()) shown_ = rewardedVideoAd;
        isLoaded = false;
        return;
    }
    UnityAdsHelper::ShowAd();
    LoadRewardedVideo();
}

// Disposes of the current video and releases both references, so the component holds no ad once it
// is gone.
void RewardedVideoAdScene::OnDestroy() {
    if (rewardedVideoAd) rewardedVideoAd->dispose();
    rewardedVideoAd.reset();
    shown_.reset();
    hp::log::Info("RewardedVideoAdTest was destroyed!");
}

void RewardedVideoAdScene::NextScene() {
    hp::SceneManager::LoadScene("InterstitialAdScene");
}

// ---- reflection ----

HP_REFLECT(UnityAdsHelper)
    .field("enableTestMode", &UnityAdsHelper::enableTestMode)
    .field("showInfoLogs", &UnityAdsHelper::showInfoLogs)
    .field("showDebugLogs", &UnityAdsHelper::showDebugLogs)
    .field("showWarningLogs", &UnityAdsHelper::showWarningLogs)
    .field("showErrorLogs", &UnityAdsHelper::showErrorLogs)
    .staticProperty("isShowing", &UnityAdsHelper::isShowing)
    .staticProperty("isSupported", &UnityAdsHelper::isSupported)
    .staticProperty("isInitialized", &UnityAdsHelper::isInitialized)
    .staticOp("IsReady", static_cast<bool (*)()>(&UnityAdsHelper::IsReady))
    .staticOp("IsReady", static_cast<bool (*)(const std::string&)>(&UnityAdsHelper::IsReady))
    .staticOp(
        "ShowAd", +[] { UnityAdsHelper::ShowAd(); })
    .staticOp(
        "ShowAd", +[](const std::string& zoneID) { UnityAdsHelper::ShowAd(zoneID); })
    .staticOp("ShowBannerAd", &UnityAdsHelper::ShowBannerAd)
    .staticOp("Hidee", &UnityAdsHelper::Hidee);

// `adView` is exposed as a yes/no property telling whether a banner exists; the ad object itself
// is not handed out.
HP_REFLECT(AdViewScene)
    .staticField("instance", &AdViewScene::instance)
    .property("adView", [](AdViewScene& a) { return static_cast<bool>(a.adView); })
    .field("currentAdViewPosition", &AdViewScene::currentAdViewPosition)
    .op("Top_Banner", &AdViewScene::Top_Banner)
    .op("Bottom_Banner", &AdViewScene::Bottom_Banner)
    .op("Hide", &AdViewScene::Hide)
    .op("ChangePosition", &AdViewScene::ChangePosition)
    .op("SetAdViewPosition", &AdViewScene::SetAdViewPosition)
    .op("NextScene", &AdViewScene::NextScene);

HP_REFLECT(InterstitialAdScene)
    .staticField("instance", &InterstitialAdScene::instance)
    .property("interstitialAd", [](InterstitialAdScene& a) { return static_cast<bool>(a.interstitialAd); })
    .field("isLoaded", &InterstitialAdScene::isLoaded)
    .field("didClose", &InterstitialAdScene::didClose)
    .op("LoadInterstitial", &InterstitialAdScene::LoadInterstitial)
    .op("ShowInterstitial", &InterstitialAdScene::ShowInterstitial)
    .op("NextScene", &InterstitialAdScene::NextScene);

// As with the interstitial, the ad is visible only as present or absent, while `isLoaded` and
// `didClose` are registered as plain fields. `shown_` is not registered.
HP_REFLECT(RewardedVideoAdScene)
    .staticField("instance", &RewardedVideoAdScene::instance)
    .property("rewardedVideoAd", [](RewardedVideoAdScene& a) { return static_cast<bool>(a.rewardedVideoAd); })
    .field("isLoaded", &RewardedVideoAdScene::isLoaded)
    .field("didClose", &RewardedVideoAdScene::didClose)
    .op("LoadRewardedVideo", &RewardedVideoAdScene::LoadRewardedVideo)
    .op("ShowRewardedVideo", &RewardedVideoAdScene::ShowRewardedVideo)
    .op("NextScene", &RewardedVideoAdScene::NextScene);
