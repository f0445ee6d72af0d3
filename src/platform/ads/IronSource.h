#pragma once
// The ironSource SDK as the game uses it: initialisation with the application key, an interstitial load
// request, and the rewarded video (loaded by the SDK on its own after initialisation and after each
// show). Obtained from AdServices::current()->ironSource().

#include <string>

#include "platform/ads/AdTypes.h"

namespace hp {

class IronSource {
public:
    virtual ~IronSource() = default;
    /// Initialises the SDK with the application key (a secret: never logged); later calls do nothing.
    virtual void init(const std::string& appKey) = 0;
    /// Requests an interstitial (the game never shows it).
    virtual void loadInterstitial() = 0;
    /// True when a rewarded video can be shown now.
    virtual bool isRewardedVideoAvailable() = 0;
    /// Shows the rewarded video; nothing shows when none is available.
    virtual void showRewardedVideo() = 0;
};

}  // namespace hp
