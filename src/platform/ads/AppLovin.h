#pragma once
// The AppLovin SDK as the game uses it: SDK key and initialisation, a preloaded interstitial, a
// rewarded interstitial, and a banner. It reports nothing back: readiness is asked for. Obtained from
// AdServices::current()->appLovin().

#include <string>

#include "platform/ads/AdTypes.h"

namespace hp {

class AppLovin {
public:
    virtual ~AppLovin() = default;
    /// Sets the SDK key (a secret: never logged).
    virtual void setSdkKey(const std::string& sdkKey) = 0;
    /// Initialises the SDK with the key set before.
    virtual void initializeSdk() = 0;
    /// Requests an interstitial; hasPreloadedInterstitial() turns true once it has loaded.
    virtual void preloadInterstitial() = 0;
    virtual bool hasPreloadedInterstitial() = 0;
    /// Shows the preloaded interstitial; nothing shows when none is preloaded.
    virtual void showInterstitial() = 0;
    /// Requests a rewarded interstitial; isRewardedInterstitialReady() turns true once it has loaded.
    virtual void loadRewardedInterstitial() = 0;
    virtual bool isRewardedInterstitialReady() = 0;
    /// Shows the loaded rewarded interstitial; nothing shows when none is ready.
    virtual void showRewardedInterstitial() = 0;
    /// Shows a banner at the position (the game uses TopCenter); it stays up.
    virtual void showBanner(BannerPosition position) = 0;
};

}  // namespace hp
