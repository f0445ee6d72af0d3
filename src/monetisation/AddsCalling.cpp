/*
 * Decides which network shows an advertisement or banner, and starts the networks up. The
 * decisions rest on integers in the player preferences ("adspur", "POP", "AmazonAds", "Show_Ads",
 * "banner"), read again on each call. Adds writes three of them in Awake and opens ironSource,
 * then its Start sets up AppLovin and requests the first advertisements. From then on
 * NativeAdsController triggers Show_Ads when it is enabled or disabled, and the two test panels
 * trigger the same calls from buttons. Handlers are reached through their static instances, which
 * are tested for null before use.
 */
#include "monetisation/AddsCalling.h"

#include "monetisation/AdHandlers.h"
#include "monetisation/AddIds.h"
#include "monetisation/GoogleAnalytics.h"
#include "monetisation/Guard.h"
#include "platform/ads/AdServices.h"
#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/GUI.h"

using hp::PlayerPrefs;

namespace {

// A key that was never stored reads as 0, so an unset "adspur" lets advertisements through while
// an unset "POP" blocks the calls that want it to be 1.
int key(const char* name) {
    return PlayerPrefs::GetInt(name, 0);
}

// May return null, after logging a warning, so each caller tests the result before using it.
hp::AdServices* services() {
    hp::AdServices* s = hp::AdServices::current();
    if (!s) hp::log::Warning("ads: no advertising services are running");
    return s;
}

// "Load_FB_Native_Scene" of both test panels.
void loadNativeAdScene() {
    hp::SceneManager::LoadScene("NativeAdScene");
    hp::Scene* active = hp::SceneManager::GetActiveScene();
    // Logs whichever scene is active right after the load call, or an empty name when there is
    // none.
    GoogleAnalytics::LogScreenGuarded(active ? active->name() : std::string());
}

// The "Show_Applovin" button: the rewarded interstitial if ready, else the preloaded interstitial.
void showAppLovin() {
    hp::AdServices* s = services();
    if (!s) return;
    hp::AppLovin& al = s->appLovin();
    if (al.isRewardedInterstitialReady()) {
        al.showRewardedInterstitial();
        // Showing uses up the loaded advertisement, so the next one is requested at once.
        al.loadRewardedInterstitial();
    } else if (al.hasPreloadedInterstitial()) {
        al.showInterstitial();
    }
}

}  // namespace

// ---- AddsCalling ----

void AddsCalling::Show_Ads() {
    // A non-zero "adspur" ends the call before both the full-screen part and the banner part.
    if (key("adspur") != 0) return;
    if (key("AmazonAds") == 0) {
        // UnityAdsHelper::ShowAd stores 1 under "Show_Ads" when it shows, which sends the next
        // call to the interstitial branch. Values other than 0 and 1 show nothing full-screen.
        int network = key("Show_Ads");
        if (network == 0) {
            UnityAdsHelper::ShowAd();
        } else if (network == 1) {
            if (InterstitialAdScene::instance) {
                InterstitialAdScene::instance->ShowInterstitial();
                InterstitialAdScene::instance->LoadInterstitial();
            }
        }
    }
    // Runs whatever happened above, also when "AmazonAds" is set. With "adspur" 0, "AmazonAds" 0,
    // "Show_Ads" 0 and "banner" 2, one call asks Unity for an advertisement and then for its
    // banner.
    int banner = key("banner");
    if (banner == 1) {
        // The old view goes first. Top_Banner makes its own check of "POP", so unless that is 1
        // the banner is hidden and none replaces it.
        if (AdViewScene::instance) AdViewScene::instance->Hide();
        Top_Banner();
    } else if (banner == 2) {
        UnityAdsHelper::ShowBannerAd();
    }
}

void AddsCalling::Show_Rewarded_Ads() {
    // Only "POP" counts here; unlike Show_Ads, this does not look at "adspur".
    if (key("POP") != 1) return;
    if (RewardedVideoAdScene::instance && RewardedVideoAdScene::instance->isLoaded) {
        RewardedVideoAdScene::instance->ShowRewardedVideo();
        RewardedVideoAdScene::instance->LoadRewardedVideo();
    } else if (UnityAdsHelper::IsReady()) {
        UnityAdsHelper::ShowAd();
    } else if (hp::AdServices* s = services()) {
        // Last resort, asked to show without a readiness test of its own.
        s->ironSource().showRewardedVideo();
    }
}

void AddsCalling::Show_Rating() {
    hp::Application::OpenURL(AddIds::StoreLink(hp::Application::identifier(), key("AmazonAds") == 1));
    GoogleAnalytics::LogScreenGuarded("RU");
}

void AddsCalling::More_Games() {
    // With "AmazonAds" set, the app's own store page opens in place of the configured link.
    if (key("AmazonAds") != 0) {
        Show_Rating();
        return;
    }
    OpenConfiguredLink("links.more_games", "More_Games");
}

void AddsCalling::Top_Banner() {
    if (key("adspur") == 0 && key("POP") == 1 && AdViewScene::instance) AdViewScene::instance->Top_Banner();
}

void AddsCalling::APPLOVBN() {
    if (key("adspur") == 0 && key("POP") == 1)
        if (hp::AdServices* s = services()) s->appLovin().showBanner(hp::BannerPosition::TopCenter);
}

// Unlike APPLOVBN and Top_Banner, this tests neither "adspur" nor "POP"; the same goes for
// Apploveinbanner and BannerFB.
void AddsCalling::applovinter() {
    if (hp::AdServices* s = services()) {
        s->appLovin().showInterstitial();
        s->appLovin().preloadInterstitial();
    }
}

void AddsCalling::Apploveinbanner() {
    if (hp::AdServices* s = services()) s->appLovin().showBanner(hp::BannerPosition::TopCenter);
}

void AddsCalling::fbinter() {
    if (!InterstitialAdScene::instance) return;
    InterstitialAdScene::instance->ShowInterstitial();
    InterstitialAdScene::instance->LoadInterstitial();
}

void AddsCalling::unityShow() {
    UnityAdsHelper::ShowAd();
    // Both Audience Network handlers are asked for fresh advertisements whether or not Unity had
    // one to show.
    if (InterstitialAdScene::instance) InterstitialAdScene::instance->LoadInterstitial();
    if (RewardedVideoAdScene::instance) RewardedVideoAdScene::instance->LoadRewardedVideo();
}

void AddsCalling::apploveinRewadVedio() {
    hp::AdServices* s = services();
    // The null test has to come first, since the readiness query goes through the same pointer.
    if (!s || !s->appLovin().isRewardedInterstitialReady()) return;
    s->appLovin().showRewardedInterstitial();
    s->appLovin().loadRewardedInterstitial();
}

void AddsCalling::BannerFB() {
    if (AdViewScene::instance) AdViewScene::instance->Top_Banner();
}

void AddsCalling::RWFB() {
    if (!RewardedVideoAdScene::instance) return;
    // isLoaded is not tested here, so the choice of what to show without a loaded video is left to
    // the handler.
    RewardedVideoAdScene::instance->ShowRewardedVideo();
    RewardedVideoAdScene::instance->LoadRewardedVideo();
}

void AddsCalling::NextScene() {
    hp::SceneManager::LoadScene("NewTest");
}

void AddsCalling::Back() {
    hp::SceneManager::LoadScene("SampleScene");
}

// ---- Adds ----

void Adds::Awake() {
    // Outside a development build a stored "adspur" lasts only until this runs; a development
    // build keeps it, so the blocked state can be tried there.
    if (!hp::Debug::isDebugBuild()) PlayerPrefs::SetInt("adspur", 0);
    // SmartBanner wins when both flags are set. Show_Ads reads 1 as the Audience Network banner, 2
    // as the Unity banner and 0 as none.
    PlayerPrefs::SetInt("banner", SmartBanner ? 1 : (TopBanner ? 2 : 0));
    PlayerPrefs::SetInt("AmazonAds", 0);
    if (hp::AdServices* s = services()) {
        // ironSource gets its key before the first load request, which depends on it.
        s->ironSource().init(AddIds::Appkey());
        s->ironSource().loadInterstitial();
    }
}

void Adds::Start() {
    // Placed before the early return, so the object outlives scene changes and the screen stays
    // awake even without advertising services.
    hp::DontDestroyOnLoad(gameObject());
    hp::Screen::setSleepTimeout(hp::SleepTimeout::NeverSleep);
    hp::AdServices* s = services();
    if (!s) return;
    hp::AppLovin& al = s->appLovin();
    // The key has to be set before initializeSdk, and the requests follow the initialisation.
    al.setSdkKey(AddIds::AppLovinSdkKey());
    al.initializeSdk();
    al.preloadInterstitial();
    al.loadRewardedInterstitial();
    // A handler that has not registered by now is skipped and gets no request from here.
    if (RewardedVideoAdScene::instance) RewardedVideoAdScene::instance->LoadRewardedVideo();
    if (InterstitialAdScene::instance) InterstitialAdScene::instance->LoadInterstitial();
    s->ironSource().loadInterstitial();
}

// ---- NativeAdsController ----

void NativeAdsController::OnEnable() {
    // Show_Ads does not test "POP" for its full-screen part, so this condition is what holds it
    // back.
    if (key("adspur") == 0 && key("POP") == 1) GuardedCall("ads", [] { AddsCalling::Show_Ads(); });
}

void NativeAdsController::OnDisable() {
    // The extra "AmazonAds" test means that, when it is set, disabling shows nothing, while
    // enabling can still bring up the banner.
    if (key("adspur") == 0 && key("POP") == 1 && key("AmazonAds") == 0)
        GuardedCall("ads", [] { AddsCalling::Show_Ads(); });
}

// ---- test panels ----

namespace {
// Callers step `top` by 75, which leaves a gap of 5 between buttons 70 high: 150 to 220, then 225.
hp::Rect row(float top) {
    return hp::Rect(700.0f, top, 500.0f, 70.0f);
}
}  // namespace

void ShowIndieAds::OnGUI() {
    // Button both draws and reports a click, so each row has to be called on every OnGUI pass to
    // stay visible.
    if (hp::GUI::Button(row(150), "Show_Admob")) AddsCalling::Pannels_Banner();
    if (hp::GUI::Button(row(225), "Show_Unity")) UnityAdsHelper::ShowAd();
    hp::GUI::Button(row(300), "Show_FB_Init");
    if (hp::GUI::Button(row(375), "Show_Applovin")) showAppLovin();
    hp::GUI::Button(row(450), "Show_Banners");
    hp::GUI::Button(row(525), "Show_FbRv");
    if (hp::GUI::Button(row(600), "Load_FB_Native_Scene")) loadNativeAdScene();
    // Both branches use the row at 675, so the panel keeps its height whichever button appears.
    if (key("AmazonAds") != 0) {
        if (hp::GUI::Button(row(675), "Show_Cb")) AddsCalling::Amazon_Show_Ads();
    } else {
        hp::GUI::Button(row(675), "Show_IronSource");
    }
}

void ShowGameAds::OnGUI() {
    if (hp::GUI::Button(row(150), "Show_Ads")) GuardedCall("ads", [] { AddsCalling::Show_Ads(); });
    if (hp::GUI::Button(row(225), "Show_Rewarded_Ads"))
        GuardedCall("ads", [] { AddsCalling::Show_Rewarded_Ads(); });
    if (hp::GUI::Button(row(300), "Show_Amazon_Ads")) AddsCalling::Amazon_Show_Ads();
    if (hp::GUI::Button(row(375), "Load_FB_Native_Scene")) loadNativeAdScene();
}

// ---- reflection ----

HP_REFLECT(AddsCalling)
    .staticOp("Show_Ads", &AddsCalling::Show_Ads)
    .staticOp("Show_Rewarded_Ads", &AddsCalling::Show_Rewarded_Ads)
    .staticOp("Show_Rating", &AddsCalling::Show_Rating)
    .staticOp("More_Games", &AddsCalling::More_Games)
    .staticOp("Top_Banner", &AddsCalling::Top_Banner)
    .staticOp("APPLOVBN", &AddsCalling::APPLOVBN)
    .staticOp("Pannels_Banner", &AddsCalling::Pannels_Banner)
    .staticOp("Remove_Banner", &AddsCalling::Remove_Banner)
    .staticOp("Amazon_Show_Ads", &AddsCalling::Amazon_Show_Ads)
    .op("applovinter", &AddsCalling::applovinter)
    .op("Apploveinbanner", &AddsCalling::Apploveinbanner)
    .op("fbinter", &AddsCalling::fbinter)
    .op("unityShow", &AddsCalling::unityShow)
    .op("apploveinRewadVedio", &AddsCalling::apploveinRewadVedio)
    .op("BannerFB", &AddsCalling::BannerFB)
    .op("RWFB", &AddsCalling::RWFB)
    .op("NextScene", &AddsCalling::NextScene)
    .op("Back", &AddsCalling::Back);

// Awake turns SmartBanner and TopBanner into the stored "banner" value, so changing them after
// that has no effect on Show_Ads.
HP_REFLECT(Adds)
    .field("SmartBanner", &Adds::SmartBanner)
    .field("TopBanner", &Adds::TopBanner)
    .field("IsAmazon", &Adds::IsAmazon);

HP_REFLECT(NativeAdsController);
HP_REFLECT(ShowIndieAds);
HP_REFLECT(ShowGameAds);
