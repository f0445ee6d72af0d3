#pragma once
// The Audience Network SDK as the game uses it: SDK initialisation and three advertisement objects, a
// banner view, an interstitial and a rewarded video, each created for one placement, loaded, shown
// once and disposed. Obtained from AdServices::current()->audienceNetwork().
//
// The game keeps the returned shared_ptr as its "current" advertisement and replaces it to request a
// new one; dropping the last reference disposes it. Callbacks are plain fields the game sets before
// load(); they run on the main thread in a later frame (before Update), never inside the call that
// caused them, and never after dispose() or after the object registered with registerOwner is
// destroyed (from the Destroy call on). A callback may replace or dispose its own advertisement.

#include <functional>
#include <memory>
#include <string>

#include "platform/ads/AdTypes.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"

namespace hp {

/// What every Audience Network advertisement object offers.
class AudienceAd {
public:
    virtual ~AudienceAd() = default;
    std::function<void()> onLoaded;
    std::function<void(const std::string& error)> onFailedToLoad;  ///< the network's error text
    std::function<void()> onImpression;
    std::function<void()> onClick;

    /// Ties the advertisement to a scene object: once Destroy was called on the object no callback runs
    /// and the advertisement is disposed. An empty reference unties it.
    virtual void registerOwner(Ref<GameObject> owner) = 0;
    /// Requests the advertisement; onLoaded or onFailedToLoad follows. A repeated call restarts the
    /// request; ignored after dispose().
    virtual void load() = 0;
    /// Releases it: hides a banner, cancels pending callbacks; later calls do nothing.
    virtual void dispose() = 0;
    /// The placement id it was created for.
    virtual const std::string& placementId() const = 0;
};

/// A banner view of a fixed height.
class AudienceAdView : public AudienceAd {
public:
    /// Shows the loaded banner at the Top or Bottom edge (other positions count as Top); false when it
    /// is not loaded or was disposed.
    virtual bool show(BannerPosition edge) = 0;
    /// Shows the loaded banner with its top-left corner at (x, y) screen points; false as above.
    virtual bool show(float x, float y) = 0;
};

/// A full-screen interstitial.
class AudienceInterstitialAd : public AudienceAd {
public:
    std::function<void()> onClosed;
    /// The advertisement's screen went away without onClosed (the player left the app).
    std::function<void()> onScreenDestroyed;

    /// True when loaded and not yet shown or disposed.
    virtual bool isValid() = 0;
    /// Shows it when valid (onImpression, then onClosed or onScreenDestroyed follow); false otherwise.
    virtual bool show() = 0;
};

/// A full-screen rewarded video.
class AudienceRewardedVideoAd : public AudienceInterstitialAd {
public:
    /// After a complete view: the network's server confirmed the reward.
    std::function<void()> onRewardValidated;
    /// After a view: the server refused the reward or did not answer.
    std::function<void()> onRewardNotValidated;
};

class AudienceNetwork {
public:
    virtual ~AudienceNetwork() = default;
    /// Initialises the SDK (done once; later calls do nothing).
    virtual void initialize() = 0;
    virtual bool isInitialized() = 0;
    /// A new banner view for the placement, `heightPoints` tall (the standard banner is 50).
    virtual std::shared_ptr<AudienceAdView> createAdView(const std::string& placementId,
                                                         int heightPoints) = 0;
    virtual std::shared_ptr<AudienceInterstitialAd> createInterstitial(const std::string& placementId) = 0;
    virtual std::shared_ptr<AudienceRewardedVideoAd> createRewardedVideo(const std::string& placementId) = 0;
};

}  // namespace hp
