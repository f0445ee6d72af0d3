/*
 * Holds the four network implementations and the one simulator they share, and gives the enum
 * values their names. build() creates the whole set, at construction and at each change of mode,
 * while install() exchanges a single network. The engine's update and pause hooks both drive the
 * simulator through poll(). The fakes' knobs and records live in this object and not in the
 * simulator, which is why they outlast a rebuild.
 */
#include "platform/ads/AdServices.h"

#include "platform/ads/SimulatedAds.h"

namespace hp {

const char* displayName(AdNetwork network) {
    switch (network) {
        case AdNetwork::UnityAds:
            return "Unity Ads";
        case AdNetwork::AudienceNetwork:
            return "Audience Network";
        case AdNetwork::AppLovin:
            return "AppLovin";
        case AdNetwork::IronSource:
            return "ironSource";
    }
    return "?";
}

// Also the spelling that script commands are matched against, so changing a name here changes the
// script language as well as the settings keys.
const char* settingsName(AdNetwork network) {
    switch (network) {
        case AdNetwork::UnityAds:
            return "unity";
        case AdNetwork::AudienceNetwork:
            return "audience_network";
        case AdNetwork::AppLovin:
            return "applovin";
        case AdNetwork::IronSource:
            return "ironsource";
    }
    return "?";
}

const char* displayName(AdKind kind) {
    switch (kind) {
        case AdKind::Video:
            return "video";
        case AdKind::Interstitial:
            return "interstitial";
        case AdKind::RewardedVideo:
            return "rewarded video";
        case AdKind::RewardedInterstitial:
            return "rewarded interstitial";
        case AdKind::Banner:
            return "banner";
    }
    return "?";
}

const char* displayName(ShowResult result) {
    switch (result) {
        case ShowResult::Finished:
            return "completed";
        case ShowResult::Skipped:
            return "skipped";
        case ShowResult::Failed:
            return "failed";
    }
    return "?";
}

const char* displayName(BannerPosition p) {
    switch (p) {
        case BannerPosition::Top:
            return "Top";
        case BannerPosition::Bottom:
            return "Bottom";
        case BannerPosition::TopCenter:
            return "TopCenter";
        case BannerPosition::BottomCenter:
            return "BottomCenter";
        case BannerPosition::Custom:
            return "Custom";
    }
    return "?";
}

size_t FakeAdNetwork::count(std::string_view prefix) const {
    size_t n = 0;
    // substr() stops at the end of a shorter call, which then simply compares unequal. An empty
    // prefix counts every call.
    for (auto& c : calls) n += std::string_view(c).substr(0, prefix.size()) == prefix;
    return n;
}

AdServices::AdServices(Engine& engine) : engine_(engine) {
    build(false);
}

AdServices::~AdServices() = default;

void AdServices::build(bool fakes) {
    // The old implementations go before their simulator is replaced, and the new ones are all
    // given the new simulator. Advertisement objects still held by the game refer to the old one
    // weakly, so they do not keep it alive.
    unity_.reset();
    audience_.reset();
    appLovin_.reset();
    ironSource_.reset();
    sim_ = std::make_shared<AdSimulator>(engine_, fakes ? fakes_ : nullptr);
    unity_ = makeSimulatedUnityAds(sim_);
    audience_ = makeSimulatedAudienceNetwork(sim_);
    appLovin_ = makeSimulatedAppLovin(sim_);
    ironSource_ = makeSimulatedIronSource(sim_);
}

void AdServices::useFakes() {
    build(true);
}

void AdServices::useDesktop() {
    build(false);
}

bool AdServices::usingFakes() const {
    return sim_->fakes();
}

FakeAdNetwork& AdServices::fake(AdNetwork network) {
    // The enumerator's value is the index, 0 for UnityAds to 3 for IronSource; a fifth network
    // needs a larger array.
    return fakes_[static_cast<int>(network)];
}

void AdServices::install(std::unique_ptr<UnityAds> impl) {
    // The fallback is built on the present simulator, so it follows the current mode. An installed
    // double lasts until the next install() for that network or the next build(), which replaces
    // all four.
    unity_ = impl ? std::move(impl) : makeSimulatedUnityAds(sim_);
}
void AdServices::install(std::unique_ptr<AudienceNetwork> impl) {
    audience_ = impl ? std::move(impl) : makeSimulatedAudienceNetwork(sim_);
}
void AdServices::install(std::unique_ptr<AppLovin> impl) {
    appLovin_ = impl ? std::move(impl) : makeSimulatedAppLovin(sim_);
}
void AdServices::install(std::unique_ptr<IronSource> impl) {
    ironSource_ = impl ? std::move(impl) : makeSimulatedIronSource(sim_);
}

std::optional<AdPlaceholder> AdServices::placeholder() const {
    return sim_->placeholder();
}

std::vector<AdBanner> AdServices::banners() const {
    return sim_->banners();
}

void AdServices::beforeUpdate() {
    // Without this second owner, a callback that reaches build() could destroy the simulator while
    // its poll() is still running.
    std::shared_ptr<AdSimulator> keep = sim_;  // a callback may switch implementations
    keep->poll();
}

void AdServices::whilePaused() {
    std::shared_ptr<AdSimulator> keep = sim_;
    // Polling has to go on during the pause: the advertisement that caused it closes from here,
    // and the game would otherwise stay paused.
    keep->poll();
}

AdServices* AdServices::current() {
    Engine* e = Engine::tryCurrent();
    // Null when no engine is current, so callers have to test the result.
    return e ? e->system<AdServices>() : nullptr;
}

HP_ENGINE_SYSTEM(AdServices, 720);

}  // namespace hp
