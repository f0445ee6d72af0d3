#pragma once
// The Unity Ads SDK as the game uses it: initialisation, placement readiness, showing a placement with
// a result callback, and the banner placement. Obtained from AdServices::current()->unity().
//
// Results and completions arrive on the main thread in a later frame (before Update), never inside the
// call that caused them.

#include <functional>
#include <string>

#include "platform/ads/AdTypes.h"

namespace hp {

class UnityAds {
public:
    virtual ~UnityAds() = default;

    /// Whether the SDK runs on this platform.
    virtual bool isSupported() = 0;
    /// True once initialize() has completed.
    virtual bool isInitialized() = 0;
    /// True while a placement is on screen.
    virtual bool isShowing() = 0;
    /// Starts initialisation with the game id (7 digits) and the test-mode flag; completion is seen
    /// through isInitialized(). Ignored when unsupported, or when already initialising or initialised.
    virtual void initialize(const std::string& gameId, bool testMode) = 0;
    /// Whether the placement can be shown now; "" is the default placement. False before
    /// initialisation has completed and while another placement is showing.
    virtual bool isReady(const std::string& placementId) = 0;
    /// Shows the placement ("" = default); `onResult` (may be empty) receives Finished, Skipped or
    /// Failed in a later frame: Failed at once (next frame) when the placement is not ready.
    virtual void show(const std::string& placementId, std::function<void(ShowResult)> onResult) = 0;
    /// Loads (when needed) and shows the banner placement at the current banner position; nothing shows
    /// before initialisation has completed.
    virtual void showBanner(const std::string& placementId) = 0;
    /// Moves the banner (now, or when it next shows); the default is BottomCenter.
    virtual void setBannerPosition(BannerPosition position) = 0;
    /// Hides the banner; with destroy = false it stays loaded for the next showBanner.
    virtual void hideBanner(bool destroy) = 0;
};

}  // namespace hp
