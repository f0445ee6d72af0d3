#pragma once
// The advertising networks of one engine: which implementation of each network interface the game
// talks to, and what the simulated ones currently put on screen.
//
// Two families of implementation share one simulation of the networks' timing:
//  - desktop (the default): behaviour read from settings at each request: `ads.<network>.ready`
//    (loads succeed, placements become ready), `ads.<network>.load_delay` (real seconds until a request
//    completes), `ads.<network>.show_outcome` (completed, skipped or failed), `ads.unity.supported`,
//    `ads.audience_network.reward_validated`, and `ads.placeholder_seconds` (how long a full-screen
//    advertisement stays up). <network> is unity, audience_network, applovin or ironsource.
//  - fakes for tests (useFakes()): the same behaviour read from fake(network).behaviour, which a test
//    sets, every call recorded in fake(network).calls; by default ready, no load delay, outcome
//    Finished, and full-screen advertisements that close in the next frame.
// A shown full-screen advertisement is a placeholder (network, kind, real seconds left) that closes
// itself, headless or windowed; the window draws it over everything, and draws the banners. One
// full-screen advertisement is up at a time: a show while one is up fails.
//
// Time is the engine's real (unscaled) clock, so headless runs and tests are deterministic. Results are
// delivered in beforeUpdate of a later frame than the call that caused them.
// While a full-screen advertisement is up the application is paused (Engine::setApplicationPaused), as
// a phone pauses the game behind one: no game time passes until it closes; it resumes before the
// close callbacks run.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads/AdTypes.h"
#include "platform/ads/AppLovin.h"
#include "platform/ads/AudienceNetwork.h"
#include "platform/ads/IronSource.h"
#include "platform/ads/UnityAds.h"
#include "platform/core/Engine.h"

namespace hp {

/// How a simulated network behaves.
struct AdBehaviour {
    bool supported = true;                      ///< Unity Ads: isSupported()
    bool ready = true;                          ///< loads succeed; placements become ready
    double loadDelay = 0.0;                     ///< real seconds from a request to its completion (>= 0)
    ShowResult outcome = ShowResult::Finished;  ///< how every show ends
    bool rewardValidated = true;                ///< Audience Network: a finished rewarded video is confirmed
    double showSeconds = 0.0;                   ///< real seconds a full-screen advertisement stays up (>= 0)
};

/// Knobs and record of a fake network.
struct FakeAdNetwork {
    AdBehaviour behaviour;
    /// Every call made on the network and its advertisement objects, in order, as "name(args)";
    /// secrets appear as "<hidden>".
    std::vector<std::string> calls;
    /// How many recorded calls start with `prefix`.
    size_t count(std::string_view prefix) const;
};

/// The full-screen advertisement currently shown.
struct AdPlaceholder {
    AdNetwork network = AdNetwork::UnityAds;
    AdKind kind = AdKind::Video;
    double secondsLeft = 0.0;  ///< real seconds until it closes itself
};

/// A banner currently shown.
struct AdBanner {
    AdNetwork network = AdNetwork::UnityAds;
    BannerPosition position = BannerPosition::Top;
    float x = 0.0f;  ///< screen points, for Custom
    float y = 0.0f;
    int heightPoints = 50;
};

class AdSimulator;

class AdServices final : public EngineSystem {
public:
    /// Starts with the desktop implementations.
    explicit AdServices(Engine& engine);
    ~AdServices() override;

    UnityAds& unity() { return *unity_; }
    AudienceNetwork& audienceNetwork() { return *audience_; }
    AppLovin& appLovin() { return *appLovin_; }
    IronSource& ironSource() { return *ironSource_; }

    /// Replaces every network with a fresh fake (see the top of this file). Advertisements on screen
    /// and pending results of the previous implementations are dropped; advertisement objects they
    /// created stay inert.
    void useFakes();
    /// Replaces every network with a fresh desktop implementation (dropping as useFakes does).
    void useDesktop();
    bool usingFakes() const;
    /// The knobs and call record of a network's fake (kept across useFakes/useDesktop).
    FakeAdNetwork& fake(AdNetwork network);

    /// Replaces one network with any implementation (a test's own double); nullptr restores the
    /// desktop or fake one of the current mode.
    void install(std::unique_ptr<UnityAds> impl);
    void install(std::unique_ptr<AudienceNetwork> impl);
    void install(std::unique_ptr<AppLovin> impl);
    void install(std::unique_ptr<IronSource> impl);

    /// The full-screen advertisement up now, if any.
    std::optional<AdPlaceholder> placeholder() const;
    /// The banners up now, in the order they were shown.
    std::vector<AdBanner> banners() const;

    /// Delivers due results and closes placeholders whose time is up.
    void beforeUpdate() override;
    /// The advertisement covering the paused game goes on and may close (and resume it).
    void whilePaused() override;

    /// The current engine's services, or nullptr.
    static AdServices* current();

private:
    void build(bool fakes);

    Engine& engine_;
    std::shared_ptr<AdSimulator> sim_;  // shared with the advertisement objects handed out (weakly)
    FakeAdNetwork fakes_[4];
    std::unique_ptr<UnityAds> unity_;
    std::unique_ptr<AudienceNetwork> audience_;
    std::unique_ptr<AppLovin> appLovin_;
    std::unique_ptr<IronSource> ironSource_;
};

}  // namespace hp
