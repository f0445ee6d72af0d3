#pragma once
// The network handlers behind the advertisement facade (AddsCalling.h): the Unity Ads wrapper and the
// three Audience Network handlers (banner view, interstitial, rewarded video). They talk to the
// engine's advertising services (platform/ads/AdServices.h); the Audience Network handlers register in
// their static `instance` when they start, and the facade reaches them there (a missing handler makes
// the branch that needs it do nothing).
//
// The handlers do not keep themselves alive across scene changes: the start-up scene puts them on the
// object that carries `Adds`, which does.

#include <functional>
#include <memory>
#include <string>

#include "platform/ads/AudienceNetwork.h"
#include "platform/app/Device.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"

/// Unity Ads: initialisation precheck, readiness, show with fallbacks, the banner placement "Banner".
class UnityAdsHelper : public hp::Behaviour {
public:
    bool enableTestMode = false;  ///< test mode, honoured only in a development build
    bool showInfoLogs = true;     ///< not consulted: every message is always written
    bool showDebugLogs = true;
    bool showWarningLogs = true;
    bool showErrorLogs = true;

    /// Kept between a show and its result; each may be empty.
    static std::function<void()> _handleFinished, _handleSkipped, _handleFailed, _onContinue;

    static bool isShowing();
    static bool isSupported();
    static bool isInitialized();
    /// Whether the default placement is ready.
    static bool IsReady();
    /// Whether the placement is ready; "" is the default placement.
    static bool IsReady(const std::string& zoneID);
    /// Shows the placement ("" = default) with the result callbacks (each may be empty), falling back to
    /// AppLovin when Unity Ads is not ready and "POP" is 1. A ready show stores 1 under "POP" and
    /// "Show_Ads".
    static void ShowAd(const std::string& zoneID = "", std::function<void()> handleFinished = {},
                       std::function<void()> handleSkipped = {}, std::function<void()> handleFailed = {},
                       std::function<void()> onContinue = {});
    /// Shows the banner placement "Banner" and moves it to the top centre.
    static void ShowBannerAd();
    /// Hides the banner without destroying it.
    static void Hidee();

    void Start() override;

private:
    static void HandleShowResult(hp::ShowResult result);
    hp::Sequence WatchInitialisation();
};

/// Audience Network banner: one view at a time, top, bottom or at (0, 100) screen points.
class AdViewScene : public hp::Behaviour {
public:
    enum AdPosition { CUSTOM = 0, TOP = 1, BOTTOM = 2 };

    static hp::Ref<AdViewScene> instance;
    std::shared_ptr<hp::AudienceAdView> adView;  ///< the current banner view, or none
    int currentAdViewPosition = TOP;             ///< 0 custom, 1 top, 2 bottom
    hp::DeviceOrientation currentDeviceOrientation = hp::DeviceOrientation::LandscapeLeft;

    /// Replaces the banner by a new one at the top edge (at the bottom edge); shown once loaded, the
    /// AppLovin banner at the top centre when it fails to load, removed when clicked.
    void Top_Banner();
    void Bottom_Banner();
    /// Disposes the current view ("AdViewTest was destroyed!").
    void Hide();
    /// custom → top → bottom → custom.
    void ChangePosition();
    /// Shows the view at the position (0, 1, 2; other values do nothing) and remembers it.
    void SetAdViewPosition(int position);
    /// Loads the test scene "RewardedVideoAdScene".
    void NextScene();

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void CreateBanner(AdPosition edge);
};

/// Audience Network interstitial, with AppLovin, ironSource and Unity Ads behind it.
class InterstitialAdScene : public hp::Behaviour {
public:
    static hp::Ref<InterstitialAdScene> instance;
    std::shared_ptr<hp::AudienceInterstitialAd> interstitialAd;  ///< the current one, or none
    bool isLoaded = false;
    bool didClose = false;

    /// A new interstitial for AddIds.FBInit replaces the current one and is requested.
    void LoadInterstitial();
    /// Shows it when loaded ("POP" = 1 only), else the first fallback that is ready; then requests new
    /// advertisements everywhere.
    void ShowInterstitial();
    /// Loads the test scene "AdViewScene".
    void NextScene();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    // An interstitial that was shown stays here until its screen closes, so its close callback still
    // runs after LoadInterstitial replaced it; an unshown one is disposed when replaced.
    std::shared_ptr<hp::AudienceInterstitialAd> shown_;
};

/// Audience Network rewarded video; Unity Ads when none is loaded.
class RewardedVideoAdScene : public hp::Behaviour {
public:
    static hp::Ref<RewardedVideoAdScene> instance;
    std::shared_ptr<hp::AudienceRewardedVideoAd> rewardedVideoAd;  ///< the current one, or none
    bool isLoaded = false;
    bool didClose = false;

    /// A new rewarded video for AddIds.FBRv replaces the current one and is requested.
    void LoadRewardedVideo();
    /// Shows it when loaded; otherwise UnityAdsHelper.ShowAd(), then LoadRewardedVideo().
    void ShowRewardedVideo();
    /// Loads the test scene "InterstitialAdScene".
    void NextScene();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    std::shared_ptr<hp::AudienceRewardedVideoAd> shown_;  // see InterstitialAdScene::shown_
};
