#pragma once
// Identifiers of the advertising and analytics accounts and the store links built from them. None of
// them lives in the source: every value is read from the settings (config/settings.json and its
// override layers) at the moment of use.
//
//   AdmobBannerId, AdmobInterstitialId   ads.admob.banner_id, ads.admob.interstitial_id (not used)
//   UnityAdId                            ads.unity.game_id
//   FBBanner, FBInit, FBNative, FBRv     ads.audience_network.banner_placement, .interstitial_placement,
//                                        .native_placement (not used), .rewarded_placement
//   propertyID, AmazonPropertyID         analytics.property_id, analytics.amazon_property_id
//   Appkey                               ads.ironsource.app_key (a secret)
//   AppLovinSdkKey                       ads.applovin.sdk_key (a secret)
//   MoreGamesURL                         links.more_games
//   ChartbostApp, ChartboostSig          constant empty texts (the network is not used)

#include <string>

class AddIds {
public:
    static std::string AdmobBannerId();
    static std::string AdmobInterstitialId();
    static std::string UnityAdId();
    static std::string FBBanner();
    static std::string FBInit();
    static std::string FBNative();
    static std::string FBRv();
    static std::string propertyID();
    static std::string Appkey();
    static std::string AppLovinSdkKey();
    static std::string MoreGamesURL();
    static std::string ChartbostApp() { return {}; }
    static std::string ChartboostSig() { return {}; }
    static std::string AmazonPropertyID();

    /// The store page of the app `packageId`: the Amazon Appstore link (`store.amazon_app_prefix`, query
    /// key "p") when `amazon`, else the Android store's app-details link (`store.android_app_prefix`,
    /// query key "id"), followed by the identifier with every byte outside [A-Za-z0-9._~-]
    /// percent-encoded (a real package identifier is unchanged; a hostile one cannot add parameters).
    static std::string StoreLink(const std::string& packageId, bool amazon);
    /// StoreLink with `amazon` taken from the stored "AmazonAds" = 1.
    static std::string StoreLinkForBuild(const std::string& packageId);
};

/// Query-string escaping: unreserved characters (letters, digits, "-", "_", ".", "~") stay, every
/// other byte of the UTF-8 text becomes %XX (upper-case hex); a space is %20.
std::string EscapeQueryValue(const std::string& text);

/// Opens the address stored under the settings key `settingsKey`; with an empty value logs the
/// information line "<what>: no address is configured (<settingsKey>)" and opens nothing.
void OpenConfiguredLink(const std::string& settingsKey, const char* what);
