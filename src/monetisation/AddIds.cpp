/*
 * Looks up advertising and analytics identifiers in the settings, and builds and opens links. Each
 * lookup passes an empty text as the default, so an unset key gives an empty result and the caller
 * has to cope with it. StoreLink joins a configured prefix and the escaped package identifier,
 * StoreLinkForBuild picks the shop from the player preferences, and OpenConfiguredLink tests for
 * an empty address before opening it.
 */
#include "monetisation/AddIds.h"

#include <fmt/format.h>

#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/core/Reflect.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/settings/Settings.h"

using hp::Settings;

std::string AddIds::AdmobBannerId() {
    return Settings::Get("ads.admob.banner_id", "");
}
std::string AddIds::AdmobInterstitialId() {
    return Settings::Get("ads.admob.interstitial_id", "");
}
std::string AddIds::UnityAdId() {
    return Settings::Get("ads.unity.game_id", "");
}
std::string AddIds::FBBanner() {
    return Settings::Get("ads.audience_network.banner_placement", "");
}
std::string AddIds::FBInit() {
    return Settings::Get("ads.audience_network.interstitial_placement", "");
}
std::string AddIds::FBNative() {
    return Settings::Get("ads.audience_network.native_placement", "");
}
std::string AddIds::FBRv() {
    return Settings::Get("ads.audience_network.rewarded_placement", "");
}
std::string AddIds::propertyID() {
    return Settings::Get("analytics.property_id", "");
}
std::string AddIds::Appkey() {
    return Settings::Get("ads.ironsource.app_key", "");
}
std::string AddIds::AppLovinSdkKey() {
    return Settings::Get("ads.applovin.sdk_key", "");
}
std::string AddIds::MoreGamesURL() {
    return Settings::Get("links.more_games", "");
}
std::string AddIds::AmazonPropertyID() {
    return Settings::Get("analytics.amazon_property_id", "");
}

std::string EscapeQueryValue(const std::string& s) {
    std::string out;
    // Bytes are taken as unsigned so that those above 0x7F format as two hex digits; a negative
    // value would come out with a minus sign.
    for (unsigned char c : s) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            // Padded to two digits: a tab (9) gives %09, and "é", the UTF-8 bytes C3 A9, gives
            // %C3%A9.
            out += fmt::format("%{:02X}", c);
        }
    }
    return out;
}

std::string AddIds::StoreLink(const std::string& packageId, bool amazon) {
    std::string prefix =
        amazon ? Settings::Get("store.amazon_app_prefix", "") : Settings::Get("store.android_app_prefix", "");
    // The prefix goes in as configured, unescaped; without one the result is just the escaped
    // identifier.
    return prefix + EscapeQueryValue(packageId);
}

std::string AddIds::StoreLinkForBuild(const std::string& packageId) {
    // An absent "AmazonAds" reads as 0 and so selects the Android prefix.
    return StoreLink(packageId, hp::PlayerPrefs::GetInt("AmazonAds", 0) == 1);
}

void OpenConfiguredLink(const std::string& settingsKey, const char* what) {
    std::string url = Settings::Get(settingsKey, "");
    if (url.empty()) {
        hp::log::Info("{}: no address is configured ({})", what, settingsKey);
        return;
    }
    hp::Application::OpenURL(url);
}

// Appkey and AppLovinSdkKey, the two secrets, are not among the properties registered here.
HP_REFLECT(AddIds)
    .staticProperty("AdmobBannerId", &AddIds::AdmobBannerId)
    .staticProperty("AdmobInterstitialId", &AddIds::AdmobInterstitialId)
    .staticProperty("UnityAdId", &AddIds::UnityAdId)
    .staticProperty("FBBanner", &AddIds::FBBanner)
    .staticProperty("FBInit", &AddIds::FBInit)
    .staticProperty("FBNative", &AddIds::FBNative)
    .staticProperty("FBRv", &AddIds::FBRv)
    .staticProperty("propertyID", &AddIds::propertyID)
    .staticProperty("MoreGamesURL", &AddIds::MoreGamesURL)
    .staticProperty("ChartbostApp", &AddIds::ChartbostApp)
    .staticProperty("ChartboostSig", &AddIds::ChartboostSig)
    .staticProperty("AmazonPropertyID", &AddIds::AmazonPropertyID);
