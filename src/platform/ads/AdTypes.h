#pragma once
// Types shared by the advertising network interfaces (UnityAds.h, AudienceNetwork.h, AppLovin.h,
// IronSource.h) and their registry (AdServices.h).

#include <string>

namespace hp {

enum class AdNetwork { UnityAds, AudienceNetwork, AppLovin, IronSource };

/// What a full-screen advertisement or a banner is.
enum class AdKind { Video, Interstitial, RewardedVideo, RewardedInterstitial, Banner };

/// How a shown full-screen advertisement ended.
enum class ShowResult { Finished, Skipped, Failed };

/// Where a banner sits. Top and Bottom span the screen's edge; the *Center forms are centred on it;
/// Custom is placed at given screen points.
enum class BannerPosition { Top, Bottom, TopCenter, BottomCenter, Custom };

/// "Unity Ads", "Audience Network", "AppLovin", "ironSource".
const char* displayName(AdNetwork network);
/// The network's name in settings keys: "unity", "audience_network", "applovin", "ironsource".
const char* settingsName(AdNetwork network);
/// "video", "interstitial", "rewarded video", "rewarded interstitial", "banner".
const char* displayName(AdKind kind);
/// "completed", "skipped", "failed".
const char* displayName(ShowResult result);
/// "Top", "Bottom", "TopCenter", "BottomCenter", "Custom" (the names scripts and the log use).
const char* displayName(BannerPosition position);

}  // namespace hp
