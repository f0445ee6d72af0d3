#pragma once
// The advertisement facade and the components around it.
//
// Game code never talks to a network: it calls AddsCalling::Show_Ads() (an interstitial moment, then
// a banner refresh), AddsCalling::Show_Rewarded_Ads() and AddsCalling::Show_Rating(), always through
// GuardedCall (Guard.h). The stored switches ("adspur", "POP", "Show_Ads", "AmazonAds", "banner", all
// integers read with default 0) choose the network:
//
//   Show_Ads       "adspur" != 0: nothing. "AmazonAds" = 0: "Show_Ads" 0 → Unity Ads video (its own
//                  fallbacks, UnityAdsHelper::ShowAd), 1 → Audience Network interstitial (fallbacks in
//                  InterstitialAdScene::ShowInterstitial), else none. Then the banner: "banner" 1 →
//                  Audience Network top banner ("POP" = 1 only), 2 → Unity Ads banner, else none.
//   Show_Rewarded_Ads  "POP" = 1 only: Audience Network rewarded video if loaded, else Unity Ads if
//                  ready, else ironSource's rewarded video.
//
// No result reaches the game: results are written to the log only. A handler that has not registered
// (no `instance`) counts as having nothing loaded; the branch that needs it does nothing.

#include "platform/core/Behaviour.h"

class AddsCalling : public hp::Behaviour {
public:
    // ---- static operations used by game code ----
    static void Show_Ads();
    static void Show_Rewarded_Ads();
    /// Opens the game's store page (Amazon form when "AmazonAds" = 1) and sends the screen hit "RU".
    static void Show_Rating();
    /// "AmazonAds" != 0: Show_Rating(); otherwise opens AddIds.MoreGamesURL (nothing when empty).
    static void More_Games();
    /// "adspur" = 0 and "POP" = 1: the Audience Network top banner.
    static void Top_Banner();
    /// "adspur" = 0 and "POP" = 1: the AppLovin banner at the top centre.
    static void APPLOVBN();
    /// No effect.
    static void Pannels_Banner() {}
    static void Remove_Banner() {}
    static void Amazon_Show_Ads() {}

    // ---- instance operations for the buttons of test scenes (no key checks) ----
    void applovinter();
    void Apploveinbanner();
    void fbinter();
    void unityShow();
    void apploveinRewadVedio();
    void BannerFB();
    void RWFB();
    /// Loads "NewTest" / "SampleScene" as the only scene.
    void NextScene();
    void Back();
};

/// Start-up of the advertising layer (one instance, survives scene changes): writes "adspur" (0 in a
/// release build), "banner" and "AmazonAds", initialises the networks and requests the first
/// advertisements.
class Adds : public hp::Behaviour {
public:
    bool SmartBanner = false;  ///< "banner" = 1: Audience Network top banner
    bool TopBanner = false;    ///< "banner" = 2 (when SmartBanner is not set): Unity Ads banner
    bool IsAmazon = false;     ///< not used

    void Awake() override;
    void Start() override;
};

/// On a panel: an interstitial moment when the panel is shown ("adspur" = 0, "POP" = 1) and when it is
/// hidden (also "AmazonAds" = 0).
class NativeAdsController : public hp::Behaviour {
public:
    void OnEnable() override;
    void OnDisable() override;
};

/// Test panel of immediate-mode buttons (500 x 70 px, left edge at x = 700) for the networks.
class ShowIndieAds : public hp::Behaviour {
public:
    void OnGUI() override;
};

/// Test panel of immediate-mode buttons for the facade.
class ShowGameAds : public hp::Behaviour {
public:
    void OnGUI() override;
};
