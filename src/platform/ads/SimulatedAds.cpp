/*
 * Stands in for four advertising SDKs, with no real advertisement behind them. Each network object
 * asks the shared AdSimulator how it should behave, then queues its completions there as timed
 * events or puts up a single full-screen placeholder. Nothing comes back to the game until poll()
 * runs: it delivers due events first, then closes an expired placeholder, then drops dead banners.
 * Queued work carries a weak guard, so an object deleted meanwhile gets no callback. Generation
 * counters cancel loads and banner shows that a later call has overtaken.
 */
#include "platform/ads/SimulatedAds.h"

#include <algorithm>
#include <type_traits>

#include "platform/app/Log.h"
#include "platform/settings/Settings.h"

namespace hp {

namespace {

// Calls a copy of a callback inside a guard: the callback may replace or dispose the object holding it.
template <class... A>
void fire(const char* what, std::function<void(A...)> fn, A... args) {
    // Callers pass callbacks the game may never have set, so an empty one is skipped here instead
    // of throwing std::bad_function_call.
    if (!fn) return;
    // Exceptions stop here so that one throwing callback cannot keep poll() from delivering the
    // remaining events or closing the placeholder.
    try {
        fn(args...);
    } catch (const std::exception& e) {
        log::Error("ads: {} callback failed: {}", what, e.what());
    } catch (...) {
        log::Error("ads: {} callback failed", what);
    }
}

// Matches the text exactly, including case: "skipped" gives Skipped, while "Skipped" logs the
// warning and counts as Finished. The key is passed in only for that warning.
ShowResult parseOutcome(const std::string& key, const std::string& text) {
    if (text == "completed" || text == "finished") return ShowResult::Finished;
    if (text == "skipped") return ShowResult::Skipped;
    if (text == "failed") return ShowResult::Failed;
    log::Warning("settings: {} = \"{}\" is not completed, skipped or failed; using completed", key, text);
    return ShowResult::Finished;
}

const char* modeName(const AdSimulator& sim) {
    return sim.fakes() ? "fake" : "desktop";
}

}  // namespace

// ---- AdSimulator ----

AdSimulator::AdSimulator(Engine& engine, FakeAdNetwork* fakes) : engine_(engine), fakes_(fakes) {}

// Read afresh on each call and not cached, so a changed fake record takes effect at the next
// query. Values a caller has already copied into a queued event stay as they were.
AdBehaviour AdSimulator::behaviour(AdNetwork network) const {
    AdBehaviour b;
    if (fakes_) {
        b = fakes_[static_cast<int>(network)].behaviour;
    } else {
        // Desktop keys are built per network, in the form "ads.<network>.ready". The placeholder
        // time below is the exception: one key serves all networks.
        std::string p = std::string("ads.") + settingsName(network) + ".";
        b.supported = Settings::GetBool(p + "supported", true);
        b.ready = Settings::GetBool(p + "ready", true);
        b.loadDelay = Settings::GetFloat(p + "load_delay", 1.0f);
        b.outcome = parseOutcome(p + "show_outcome", Settings::Get(p + "show_outcome", "completed"));
        b.rewardValidated = Settings::GetBool(p + "reward_validated", true);
        b.showSeconds = Settings::GetFloat("ads.placeholder_seconds", 3.0f);
    }
    // Applies to both sources, so a fake record or a setting with a load delay of -2 behaves as 0
    // and callers can add these values to the clock without checking them.
    b.loadDelay = std::max(b.loadDelay, 0.0);
    b.showSeconds = std::max(b.showSeconds, 0.0);
    return b;
}

void AdSimulator::record(AdNetwork network, std::string call) {
    if (fakes_) fakes_[static_cast<int>(network)].calls.push_back(std::move(call));
}

// Uses the unscaled clock, so slowing or stopping game time does not stretch load delays or the
// placeholder's time on screen.
double AdSimulator::now() const {
    return engine_.time().unscaledTime;
}

// The frame bound is what keeps callbacks out of the call that caused them. With delay 0 in frame
// 10 the event is due at once but has notBeforeFrame 11, so no poll in frame 10 can run it, even
// when it is queued from inside that poll.
void AdSimulator::after(double delay, std::weak_ptr<const void> guard, std::function<void()> fn) {
    events_.push_back({now() + std::max(delay, 0.0), engine_.time().frameCount + 1, nextOrder_++,
                       std::move(guard), std::move(fn)});
}

// Only one placeholder exists for all networks together. A refusal changes nothing and drops
// onClosed without running it, so the caller must handle false itself.
bool AdSimulator::beginFullScreen(AdNetwork network, AdKind kind, double seconds,
                                  std::weak_ptr<const void> guard, std::function<void()> onClosed) {
    if (fullScreen_) return false;
    fullScreen_ = FullScreen{AdPlaceholder{network, kind, seconds}, now() + seconds,
                             engine_.time().frameCount + 1, std::move(guard), std::move(onClosed)};
    log::Info("ads: {} {} on screen for {:g} s", displayName(network), displayName(kind), seconds);
    // It covers the game as another app would: the platform pauses the application until it closes.
    engine_.setApplicationPaused(true);
    return true;
}

// Takes effect immediately, without the queue. A known key has both its banner and its alive test
// replaced in place, so a repeated show moves the banner and never adds a second one.
void AdSimulator::showBanner(const void* key, const AdBanner& banner, std::function<bool()> alive) {
    for (auto& b : banners_) {
        if (b.key == key) {
            b.banner = banner;
            b.alive = std::move(alive);
            return;
        }
    }
    banners_.push_back({key, banner, std::move(alive)});
}

void AdSimulator::removeBanner(const void* key) {
    std::erase_if(banners_, [&](const Banner& b) { return b.key == key; });
}

std::optional<AdPlaceholder> AdSimulator::placeholder() const {
    if (!fullScreen_) return std::nullopt;
    AdPlaceholder p = fullScreen_->shown;
    // Worked out on demand from the end time: a 3 s placeholder begun at 10.0 ends at 13.0 and
    // reports 1.5 at 11.5. The clamp covers the time between its end and the poll that closes it.
    p.secondsLeft = std::max(0.0, fullScreen_->endsAt - now());
    return p;
}

std::vector<AdBanner> AdSimulator::banners() const {
    std::vector<AdBanner> out;
    // Asks alive here as well, so a banner whose owner has gone vanishes from the list at once,
    // without waiting for poll() to erase it.
    for (auto& b : banners_)
        if (!b.alive || b.alive()) out.push_back(b.banner);
    return out;
}

// Delivers everything that has come due. The order matters: events run before the placeholder
// closes, so an impression queued when an advertisement opened arrives before its closing
// callback, even with a display time of 0.
void AdSimulator::poll() {
    const uint64_t frame = engine_.time().frameCount;
    // The small tolerance lets a due time that differs from the clock only by floating-point
    // rounding count as reached.
    const double t = now() + 1e-9;
    // Due events are moved out of events_ before any of them runs, because their callbacks may
    // call after(), and growing the vector during the walk would invalidate the iterator.
    std::vector<Event> due;
    for (auto it = events_.begin(); it != events_.end();) {
        if (it->due <= t && it->notBeforeFrame <= frame) {
            due.push_back(std::move(*it));
            it = events_.erase(it);
        } else {
            ++it;
        }
    }
    // Earliest due time first; equal times fall back to the order of queuing. Two events due at
    // 5.0 with orders 3 and 4 run as 3, then 4.
    std::sort(due.begin(), due.end(), [](const Event& a, const Event& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    // The guard is tested just before each event and not while collecting, since an earlier
    // callback in the same batch may have deleted the object a later one belongs to.
    for (auto& e : due)
        if (!e.guard.expired()) fire<>("ads", std::move(e.fn));

    // The frame test keeps a placeholder opened by one of the events above, even one of 0 seconds,
    // from closing in this same poll.
    if (fullScreen_ && fullScreen_->endsAt <= t && fullScreen_->notBeforeFrame <= frame) {
        // Moved out and cleared before onClosed runs, so that the callback can open the next
        // full-screen advertisement; with the old one still in place beginFullScreen would refuse.
        FullScreen closing = std::move(*fullScreen_);
        fullScreen_.reset();
        // Done whether or not the guard has expired: the application was paused when the
        // placeholder went up and must resume even if the network object has since been deleted.
        engine_.setApplicationPaused(false);
        log::Info("ads: {} {} closed", displayName(closing.shown.network), displayName(closing.shown.kind));
        if (!closing.guard.expired()) fire<>("ads", std::move(closing.onClosed));
    }
    // Runs after the callbacks so that an advertisement disposed by one of them loses its banner
    // in the same poll. The alive tests must not add or remove banners, because banners_ is being
    // walked here.
    std::erase_if(banners_, [](const Banner& b) { return b.alive && !b.alive(); });
}

// ---- Unity Ads ----

namespace {

// Initialisation goes None, Pending, Done and never back. Readiness is computed on request from
// that state, the current behaviour, the showing flag and readyAt_, so placements are not told
// apart: they all become ready together.
class SimUnityAds final : public UnityAds {
public:
    explicit SimUnityAds(std::shared_ptr<AdSimulator> sim) : sim_(std::move(sim)) {}
    // The banner is keyed by this object's address and carries no alive test, so it would stay
    // listed if it were not removed here.
    ~SimUnityAds() override { sim_->removeBanner(this); }

    bool isSupported() override {
        rec("isSupported()");
        return be().supported;
    }
    bool isInitialized() override {
        rec("isInitialized()");
        return init_ == Init::Done;
    }
    bool isShowing() override {
        rec("isShowing()");
        return showing_;
    }
    void initialize(const std::string& gameId, bool testMode) override {
        rec(fmt::format("initialize({}, {})", gameId, testMode));
        AdBehaviour b = be();
        // A second call while Pending would queue another completion, which would move readyAt_
        // forward; hence only the first supported call gets through.
        if (!b.supported || init_ != Init::None) return;
        init_ = Init::Pending;
        log::Info("ads: Unity Ads ({}) initialising game id \"{}\", test mode {}", modeName(*sim_), gameId,
                  testMode ? "on" : "off");
        sim_->after(b.loadDelay, token_, [this] {
            init_ = Init::Done;
            // Initialisation and the first load share one delay: a placement can be ready in the
            // very poll that completes initialisation.
            readyAt_ = sim_->now();
        });
    }
    bool isReady(const std::string& placementId) override {
        rec(fmt::format("isReady({})", placementId));
        return ready();
    }
    void show(const std::string& placementId, std::function<void(ShowResult)> onResult) override {
        rec(fmt::format("show({})", placementId));
        std::string name = placementId.empty() ? "default" : placementId;
        AdBehaviour b = be();
        // Reports a result through the queue, so the caller's show() has returned before onResult
        // runs. The inner lambda copies onResult and the result, as the locals here are gone by
        // then.
        auto deliverLater = [&](ShowResult r) {
            sim_->after(0.0, token_, [onResult, r] { fire("Unity Ads show", onResult, r); });
        };
        // Also covers a show during another Unity Ads show, since ready() is false while showing_
        // is set. That attempt gets Failed and the running one is untouched.
        if (!ready()) {
            log::Info("ads: Unity Ads placement {} is not ready; the show fails", name);
            deliverLater(ShowResult::Failed);
            return;
        }
        if (b.outcome == ShowResult::Failed) {
            log::Info("ads: Unity Ads placement {} failed to show", name);
            // A failed show uses up the placement like a finished one. With a load delay of 1 and
            // a failure at 20.0, it is ready again from 21.0.
            readyAt_ = sim_->now() + b.loadDelay;
            deliverLater(ShowResult::Failed);
            return;
        }
        ShowResult outcome = b.outcome;
        double reload = b.loadDelay;
        bool up = sim_->beginFullScreen(AdNetwork::UnityAds, AdKind::Video, b.showSeconds, token_,
                                        [this, onResult, outcome, reload, name] {
                                            // State is settled before the callback, so a game that
                                            // asks from inside onResult sees isShowing() false.
                                            // The callback comes last and no member is touched
                                            // after it, because it may delete this object.
                                            showing_ = false;
                                            readyAt_ = sim_->now() + reload;
                                            log::Info("ads: Unity Ads placement {} ended: {}", name,
                                                      displayName(outcome));
                                            fire("Unity Ads show", onResult, outcome);
                                        });
        // The screen may be held by another network, which showing_ knows nothing about. In that
        // case readyAt_ is left alone and the placement stays ready for a later try.
        if (!up) {
            log::Info("ads: Unity Ads placement {} cannot show: another advertisement is on screen", name);
            deliverLater(ShowResult::Failed);
            return;
        }
        // Set only once the placeholder is up. The closing callback that clears it cannot have run
        // yet, as it waits for a later frame.
        showing_ = true;
    }
    void showBanner(const std::string& placementId) override {
        rec(fmt::format("showBanner({})", placementId));
        AdBehaviour b = be();
        if (init_ != Init::Done || !b.ready) {
            log::Info("ads: Unity Ads banner {} did not load", placementId);
            return;
        }
        // Each show or hide takes a new number and the queued event acts only if its own is still
        // current. A show as 1 followed by a hide as 2 leaves event 1 with nothing to do.
        uint64_t gen = ++bannerGen_;
        // A banner still loaded from before appears in the next frame; otherwise it waits for the
        // load delay. The position is read when the event runs, so a change made during loading is
        // respected.
        sim_->after(bannerLoaded_ ? 0.0 : b.loadDelay, token_, [this, gen] {
            if (gen != bannerGen_) return;  // hidden since
            bannerLoaded_ = true;
            bannerShown_ = true;
            sim_->showBanner(this, AdBanner{AdNetwork::UnityAds, position_, 0, 0, 50});
        });
    }
    void setBannerPosition(BannerPosition position) override {
        rec(fmt::format("setBannerPosition({})", displayName(position)));
        position_ = position;
        // A hidden or loading banner only has its position stored; showing it here would bypass
        // the load.
        if (bannerShown_) sim_->showBanner(this, AdBanner{AdNetwork::UnityAds, position_, 0, 0, 50});
    }
    void hideBanner(bool destroy) override {
        rec(fmt::format("hideBanner({})", destroy));
        // Cancels a show still in the queue. Because bannerLoaded_ is set by that event, a banner
        // hidden while loading waits the full delay again next time.
        ++bannerGen_;
        bannerShown_ = false;
        if (destroy) bannerLoaded_ = false;
        sim_->removeBanner(this);
    }

private:
    enum class Init { None, Pending, Done };
    AdBehaviour be() const { return sim_->behaviour(AdNetwork::UnityAds); }
    void rec(std::string call) { sim_->record(AdNetwork::UnityAds, std::move(call)); }
    bool ready() const {
        // Uses the same tolerance as poll(), so a placement counts as ready at the moment an event
        // due at the same time would run.
        return init_ == Init::Done && be().ready && !showing_ && sim_->now() + 1e-9 >= readyAt_;
    }

    std::shared_ptr<AdSimulator> sim_;
    std::shared_ptr<int> token_ = std::make_shared<int>(0);  // guards queued events against our deletion
    Init init_ = Init::None;
    bool showing_ = false;
    double readyAt_ = 0.0;
    BannerPosition position_ = BannerPosition::BottomCenter;
    bool bannerLoaded_ = false;
    bool bannerShown_ = false;
    uint64_t bannerGen_ = 0;
};

// ---- Audience Network ----

// What the three advertisement objects share: owner, load, dispose, call record.
template <class Iface>
class SimAudienceAd : public Iface, public std::enable_shared_from_this<SimAudienceAd<Iface>> {
public:
    // Holds the simulator weakly, unlike the networks: the game owns these objects and may keep
    // them longer than the simulator. Once it has gone, loads do nothing and shows return false.
    SimAudienceAd(const std::shared_ptr<AdSimulator>& sim, std::string placement, const char* what)
        : sim_(sim), placement_(std::move(placement)), what_(what) {}

    void registerOwner(Ref<GameObject> owner) override {
        rec("registerOwner()");
        // Keeps just the id and resolves it at each check, so no pointer to a destroyed object is
        // held. Without an owner the advertisement lives until it is disposed or released.
        owner_ = owner.id();
    }
    void load() override {
        rec(fmt::format("load({})", placement_));
        auto sim = sim_.lock();
        if (!sim || !usable()) return;
        // A new load gives up the advertisement already held and overtakes a pending one. Loads at
        // 0 and 0.5 s with a delay of 1 s give one answer, at 1.5 s.
        this->loaded_ = false;
        uint64_t gen = ++loadGen_;
        AdBehaviour b = sim->behaviour(AdNetwork::AudienceNetwork);
        // Requires the object to be held by a shared_ptr, as the factory methods below ensure;
        // otherwise shared_from_this() throws.
        std::weak_ptr<SimAudienceAd> weak = this->shared_from_this();
        // Whether there is fill is decided when the load starts, so a change of behaviour during
        // the delay affects only the next load.
        sim->after(b.loadDelay, weak, [weak, gen, ready = b.ready] {
            // The lock also keeps the object alive through the callback, which may release the
            // game's last reference to it.
            auto self = weak.lock();
            if (!self || !self->usable() || gen != self->loadGen_) return;
            if (self->placement_.empty()) {
                fire<const std::string&>(self->what_, self->onFailedToLoad, "the placement id is empty");
            } else if (!ready) {
                fire<const std::string&>(self->what_, self->onFailedToLoad, "No fill");
            } else {
                // Set before the callback, so onLoaded can call show() directly.
                self->loaded_ = true;
                fire<>(self->what_, self->onLoaded);
            }
        });
    }
    void dispose() override {
        rec("dispose()");
        disposeQuietly();
    }
    const std::string& placementId() const override { return placement_; }

    /// Not disposed, simulator alive, owner (if any) alive and not being destroyed. Pure: safe inside the
    /// simulator's poll.
    bool alive() const {
        if (disposed_ || sim_.expired()) return false;
        if (!owner_) return true;
        Object* o = Object::resolve(owner_);
        return o && !o->pendingDestroy();
    }

protected:
    /// alive(), disposing the advertisement when its owner has gone.
    bool usable() {
        // Unlike alive(), this may dispose the object and so remove its banner. It belongs in
        // calls and queued events, not in a banner's alive test.
        if (alive()) return true;
        if (!disposed_) disposeQuietly();
        return false;
    }
    // Final: nothing clears disposed_ again. The raised generation makes a load in progress end
    // without a callback. It leaves no call record itself, so a disposal caused by a lost owner is
    // not mistaken for one the game asked for.
    virtual void disposeQuietly() {
        disposed_ = true;
        loaded_ = false;
        ++loadGen_;
    }
    void rec(const std::string& call) {
        // Prefixes the kind of advertisement, so a record reads "interstitial.show()" or
        // "adView.dispose()".
        if (auto s = sim_.lock()) s->record(AdNetwork::AudienceNetwork, std::string(what_) + "." + call);
    }

    std::weak_ptr<AdSimulator> sim_;
    std::string placement_;
    const char* what_;
    ObjectId owner_;
    bool loaded_ = false;
    bool disposed_ = false;
    uint64_t loadGen_ = 0;
};

// Showing does not use up a loaded banner, so repeated shows simply move it. The advertisement
// must be loaded at the time of each show.
class SimAdView final : public SimAudienceAd<AudienceAdView> {
public:
    SimAdView(const std::shared_ptr<AdSimulator>& sim, std::string placement, int height)
        : SimAudienceAd(sim, std::move(placement), "adView"), height_(height) {}
    ~SimAdView() override {
        if (auto s = sim_.lock()) s->removeBanner(this);
    }
    bool show(BannerPosition edge) override {
        rec(fmt::format("show({})", displayName(edge)));
        // Only Bottom is kept; every other value is placed at the top.
        BannerPosition p = edge == BannerPosition::Bottom ? BannerPosition::Bottom : BannerPosition::Top;
        return put(AdBanner{AdNetwork::AudienceNetwork, p, 0, 0, height_});
    }
    bool show(float x, float y) override {
        rec(fmt::format("show({:g}, {:g})", x, y));
        return put(AdBanner{AdNetwork::AudienceNetwork, BannerPosition::Custom, x, y, height_});
    }

private:
    bool put(const AdBanner& banner) {
        auto sim = sim_.lock();
        if (!sim || !usable() || !loaded_) return false;
        auto weak = std::weak_ptr<SimAudienceAd>(shared_from_this());
        // The simulator gets a weak pointer, so a banner on screen does not keep its advertisement
        // alive. The test calls alive() and not usable(), which could erase from the banner list
        // while the simulator walks it.
        sim->showBanner(this, banner, [weak] {
            auto self = weak.lock();
            return self && self->alive();
        });
        // The impression is reported once per object, in a later frame; moving the banner does not
        // repeat it.
        if (!impressed_) {
            impressed_ = true;
            sim->after(0.0, weak, [weak] {
                auto self = weak.lock();
                if (self && self->alive()) fire<>("adView", self->onImpression);
            });
        }
        return true;
    }
    void disposeQuietly() override {
        SimAudienceAd::disposeQuietly();
        if (auto s = sim_.lock()) s->removeBanner(this);
    }
    int height_;
    bool impressed_ = false;
};

// One implementation for interstitials and rewarded videos, told apart at compile time by the
// interface. Unlike a banner, each successful show uses up the loaded advertisement and a new
// load() is needed.
template <class Iface>
class SimFullScreenAd final : public SimAudienceAd<Iface> {
    static constexpr bool kRewarded = std::is_base_of_v<AudienceRewardedVideoAd, Iface>;
    using Base = SimAudienceAd<Iface>;

public:
    SimFullScreenAd(const std::shared_ptr<AdSimulator>& sim, std::string placement)
        : Base(sim, std::move(placement), kRewarded ? "rewardedVideo" : "interstitial") {}

    bool isValid() override {
        this->rec("isValid()");
        return this->usable() && this->loaded_;
    }
    bool show() override {
        this->rec("show()");
        auto sim = this->sim_.lock();
        if (!sim || !this->usable() || !this->loaded_) return false;
        AdBehaviour b = sim->behaviour(AdNetwork::AudienceNetwork);
        // Cast down to this class because the callbacks below use usable(), a protected member
        // that can be reached only through the class's own type.
        auto weak = std::weak_ptr<SimFullScreenAd>(
            std::static_pointer_cast<SimFullScreenAd>(this->shared_from_this()));
        const char* what = this->what_;
        // A failure still returns true: the show was accepted, no placeholder appears, and the
        // game learns of it through onScreenDestroyed in a later frame.
        if (b.outcome == ShowResult::Failed) {
            this->loaded_ = false;
            log::Info("ads: Audience Network {} screen destroyed before it closed", what);
            sim->after(0.0, weak, [weak, what] {
                auto self = weak.lock();
                if (self && self->usable()) fire<>(what, self->onScreenDestroyed);
            });
            return true;
        }
        AdKind kind = kRewarded ? AdKind::RewardedVideo : AdKind::Interstitial;
        bool up =
            sim->beginFullScreen(AdNetwork::AudienceNetwork, kind, b.showSeconds, weak, [weak, b, what] {
                (void)b;  // read only by the rewarded instantiation
                auto self = weak.lock();
                if (!self || !self->usable()) return;
                // Resolved at compile time, so the interstitial interface needs no reward
                // callbacks.
                if constexpr (kRewarded) {
                    // A reward needs both a video watched to the end and a validation that
                    // succeeds. Skipped with rewardValidated true still reports
                    // onRewardNotValidated.
                    bool validated = b.outcome == ShowResult::Finished && b.rewardValidated;
                    fire<>(what, validated ? self->onRewardValidated : self->onRewardNotValidated);
                    // The reward callback may dispose the advertisement or destroy its owner;
                    // onClosed is then not sent.
                    if (!self->usable()) return;
                }
                fire<>(what, self->onClosed);
            });
        // A refusal returns before loaded_ is cleared, so the same advertisement can be shown once
        // the screen is free.
        if (!up) {
            log::Info("ads: Audience Network {} cannot show: another advertisement is on screen", what);
            return false;
        }
        this->loaded_ = false;
        sim->after(0.0, weak, [weak, what] {
            auto self = weak.lock();
            if (self && self->usable()) fire<>(what, self->onImpression);
        });
        return true;
    }
};

// Creates the advertisement objects and keeps no list of them; ownership passes to the caller.
// Creation does not depend on initialize() having been called.
class SimAudienceNetwork final : public AudienceNetwork {
public:
    explicit SimAudienceNetwork(std::shared_ptr<AdSimulator> sim) : sim_(std::move(sim)) {}
    void initialize() override {
        rec("initialize()");
        if (initialized_) return;
        initialized_ = true;
        log::Info("ads: Audience Network ({}) initialised", modeName(*sim_));
    }
    bool isInitialized() override {
        rec("isInitialized()");
        return initialized_;
    }
    std::shared_ptr<AudienceAdView> createAdView(const std::string& placementId, int heightPoints) override {
        rec(fmt::format("createAdView({}, {})", placementId, heightPoints));
        return std::make_shared<SimAdView>(sim_, placementId, heightPoints);
    }
    std::shared_ptr<AudienceInterstitialAd> createInterstitial(const std::string& placementId) override {
        rec(fmt::format("createInterstitial({})", placementId));
        return std::make_shared<SimFullScreenAd<AudienceInterstitialAd>>(sim_, placementId);
    }
    std::shared_ptr<AudienceRewardedVideoAd> createRewardedVideo(const std::string& placementId) override {
        rec(fmt::format("createRewardedVideo({})", placementId));
        return std::make_shared<SimFullScreenAd<AudienceRewardedVideoAd>>(sim_, placementId);
    }

private:
    void rec(std::string call) { sim_->record(AdNetwork::AudienceNetwork, std::move(call)); }
    std::shared_ptr<AdSimulator> sim_;
    bool initialized_ = false;
};

// ---- AppLovin and ironSource: load slots asked for readiness ----

// An advertisement that loads after the network's delay and is used up by a show.
struct LoadSlot {
    bool loaded = false;
    uint64_t gen = 0;
};

// Common part of the two networks that report no results to the game and are simply asked whether
// something is ready. Each kind of advertisement has a LoadSlot that load() fills and show()
// empties.
class SlotNetwork {
protected:
    SlotNetwork(std::shared_ptr<AdSimulator> sim, AdNetwork network)
        : sim_(std::move(sim)), network_(network) {}
    AdBehaviour be() const { return sim_->behaviour(network_); }
    void rec(std::string call) { sim_->record(network_, std::move(call)); }
    // The slot remembers that the load finished, while the behaviour is read live: switching ready
    // off hides a loaded advertisement and switching it on again brings it back without a new
    // load.
    bool ready(const LoadSlot& s) const { return s.loaded && be().ready; }
    void load(LoadSlot& s) {
        uint64_t g = ++s.gen;
        s.loaded = false;
        // The event refers to the slot itself, so s must be a member of the object that owns
        // token_. The guard then expires along with the slot.
        sim_->after(be().loadDelay, token_, [&s, g] {
            if (s.gen == g) s.loaded = true;
        });
    }
    // Shows the slot's advertisement; then() runs when it has closed (or failed).
    void show(LoadSlot& s, AdKind kind, std::function<void()> then = {}) {
        const char* name = displayName(network_);
        // The slot is left as it was, so a load in progress still completes, and then() is not
        // run.
        if (!ready(s)) {
            log::Info("ads: {} has no {} ready; nothing shown", name, displayName(kind));
            return;
        }
        s.loaded = false;
        ++s.gen;
        AdBehaviour b = be();
        if (b.outcome == ShowResult::Failed) {
            log::Info("ads: {} {} failed to show", name, displayName(kind));
            // Queued and not called directly, so that a failure, like a close, is followed up in a
            // later frame.
            if (then) sim_->after(0.0, token_, then);
            return;
        }
        ShowResult outcome = b.outcome;
        bool up = sim_->beginFullScreen(network_, kind, b.showSeconds, token_, [name, kind, outcome, then] {
            log::Info("ads: {} {} ended: {}", name, displayName(kind), displayName(outcome));
            if (then) then();
        });
        if (!up)
            log::Info("ads: {} {} cannot show: another advertisement is on screen", name, displayName(kind));
    }

    std::shared_ptr<AdSimulator> sim_;
    AdNetwork network_;
    std::shared_ptr<int> token_ = std::make_shared<int>(0);
};

class SimAppLovin final : public AppLovin, SlotNetwork {
public:
    explicit SimAppLovin(std::shared_ptr<AdSimulator> sim)
        : SlotNetwork(std::move(sim), AdNetwork::AppLovin) {}
    ~SimAppLovin() override { sim_->removeBanner(this); }

    void setSdkKey(const std::string& sdkKey) override {
        rec("setSdkKey(<hidden>)");
        // Only whether a key was given is kept, and it affects nothing but the warning in
        // initializeSdk(). Loads work without it.
        hasKey_ = !sdkKey.empty();
    }
    void initializeSdk() override {
        rec("initializeSdk()");
        if (!hasKey_)
            log::Warning("ads: AppLovin ({}) has no SDK key; the simulation goes on", modeName(*sim_));
    }
    void preloadInterstitial() override {
        rec("preloadInterstitial()");
        load(interstitial_);
    }
    bool hasPreloadedInterstitial() override {
        rec("hasPreloadedInterstitial()");
        return ready(interstitial_);
    }
    void showInterstitial() override {
        rec("showInterstitial()");
        show(interstitial_, AdKind::Interstitial);
    }
    void loadRewardedInterstitial() override {
        rec("loadRewardedInterstitial()");
        load(rewarded_);
    }
    bool isRewardedInterstitialReady() override {
        rec("isRewardedInterstitialReady()");
        return ready(rewarded_);
    }
    void showRewardedInterstitial() override {
        rec("showRewardedInterstitial()");
        show(rewarded_, AdKind::RewardedInterstitial);
    }
    void showBanner(BannerPosition position) override {
        rec(fmt::format("showBanner({})", displayName(position)));
        if (!be().ready) {
            log::Info("ads: AppLovin banner did not load");
            return;
        }
        // Appears at once, with no load delay, and has no alive test: it stays until this object's
        // destructor removes it.
        sim_->showBanner(this, AdBanner{AdNetwork::AppLovin, position, 0, 0, 50});
    }

private:
    bool hasKey_ = false;
    LoadSlot interstitial_;
    LoadSlot rewarded_;
};

class SimIronSource final : public IronSource, SlotNetwork {
public:
    explicit SimIronSource(std::shared_ptr<AdSimulator> sim)
        : SlotNetwork(std::move(sim), AdNetwork::IronSource) {}

    void init(const std::string& appKey) override {
        rec("init(<hidden>)");
        // Later calls stop here; otherwise each would restart the rewarded load and make a video
        // that is ready unavailable for another delay.
        if (initialized_) return;
        initialized_ = true;
        if (appKey.empty())
            log::Warning("ads: ironSource ({}) has no application key; the simulation goes on",
                         modeName(*sim_));
        load(rewarded_);  // the SDK fetches its rewarded video by itself
    }
    void loadInterstitial() override {
        rec("loadInterstitial()");
        load(interstitial_);
    }
    bool isRewardedVideoAvailable() override {
        rec("isRewardedVideoAvailable()");
        return ready(rewarded_);
    }
    void showRewardedVideo() override {
        rec("showRewardedVideo()");
        // Starts the next load when the video has closed or failed. With a delay of 1 s, a video
        // closing at 13.0 is followed by one available from 14.0.
        show(rewarded_, AdKind::RewardedVideo, [this] { load(rewarded_); });
    }

private:
    bool initialized_ = false;
    LoadSlot interstitial_;
    LoadSlot rewarded_;
};

}  // namespace

// The caller owns the network alone but shares the simulator, which must not be null. Networks
// given the same simulator also share its clock, event queue and single full-screen place.
std::unique_ptr<UnityAds> makeSimulatedUnityAds(std::shared_ptr<AdSimulator> sim) {
    return std::make_unique<SimUnityAds>(std::move(sim));
}
std::unique_ptr<AudienceNetwork> makeSimulatedAudienceNetwork(std::shared_ptr<AdSimulator> sim) {
    return std::make_unique<SimAudienceNetwork>(std::move(sim));
}
std::unique_ptr<AppLovin> makeSimulatedAppLovin(std::shared_ptr<AdSimulator> sim) {
    return std::make_unique<SimAppLovin>(std::move(sim));
}
std::unique_ptr<IronSource> makeSimulatedIronSource(std::shared_ptr<AdSimulator> sim) {
    return std::make_unique<SimIronSource>(std::move(sim));
}

}  // namespace hp
