#pragma once
// Internal to platform/ads: the simulation behind the desktop and fake networks (see AdServices.h).
// Game code never includes this header.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/AdServices.h"

namespace hp {

/// Clock, delivery queue and screen state shared by the four simulated networks of one engine.
class AdSimulator {
public:
    /// fakes: the four fake records (behaviour read and calls recorded there); nullptr for desktop.
    AdSimulator(Engine& engine, FakeAdNetwork* fakes);

    bool fakes() const { return fakes_ != nullptr; }
    /// The behaviour of a network now (settings for desktop, the fake record otherwise).
    AdBehaviour behaviour(AdNetwork network) const;
    /// Records a call (fakes only).
    void record(AdNetwork network, std::string call);
    /// Real seconds since the engine started.
    double now() const;

    /// Runs fn in the first poll at least `delay` real seconds from now and in a later frame, unless
    /// guard has expired by then.
    void after(double delay, std::weak_ptr<const void> guard, std::function<void()> fn);
    /// Puts up a full-screen placeholder for `seconds`; onClosed runs when it closes (unless guard has
    /// expired). False when one is already up.
    bool beginFullScreen(AdNetwork network, AdKind kind, double seconds, std::weak_ptr<const void> guard,
                         std::function<void()> onClosed);
    bool fullScreenUp() const { return fullScreen_.has_value(); }
    /// Shows (or moves) the banner identified by key; `alive` (optional) is asked each poll and the
    /// banner removed once it answers false.
    void showBanner(const void* key, const AdBanner& banner, std::function<bool()> alive = {});
    void removeBanner(const void* key);

    std::optional<AdPlaceholder> placeholder() const;
    std::vector<AdBanner> banners() const;
    /// Runs due events and closes an expired placeholder.
    void poll();

private:
    struct Event {
        double due;
        uint64_t notBeforeFrame;
        uint64_t order;
        std::weak_ptr<const void> guard;
        std::function<void()> fn;
    };
    struct FullScreen {
        AdPlaceholder shown;
        double endsAt;
        uint64_t notBeforeFrame;
        std::weak_ptr<const void> guard;
        std::function<void()> onClosed;
    };
    struct Banner {
        const void* key;
        AdBanner banner;
        std::function<bool()> alive;
    };
    Engine& engine_;
    FakeAdNetwork* fakes_;
    std::vector<Event> events_;
    uint64_t nextOrder_ = 0;
    std::optional<FullScreen> fullScreen_;
    std::vector<Banner> banners_;
};

std::unique_ptr<UnityAds> makeSimulatedUnityAds(std::shared_ptr<AdSimulator> sim);
std::unique_ptr<AudienceNetwork> makeSimulatedAudienceNetwork(std::shared_ptr<AdSimulator> sim);
std::unique_ptr<AppLovin> makeSimulatedAppLovin(std::shared_ptr<AdSimulator> sim);
std::unique_ptr<IronSource> makeSimulatedIronSource(std::shared_ptr<AdSimulator> sim);

}  // namespace hp
