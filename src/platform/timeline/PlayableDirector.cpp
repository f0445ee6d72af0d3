/*
 * Plays timeline assets on scene objects. A director registers with the timeline system when it
 * awakes; each animation pass the system calls tick on those that are Playing and not Manual. tick
 * advances the time, writes the tracks through evaluateTracks, then sends the signals passed
 * through sendSignals. Both can run game code that stops or restarts the same director, so
 * generation_ changes at each start and end, and a false return tells the caller that its playback
 * is gone and must not be touched further. endPlayback settles the activation targets from the
 * records taken by start.
 */
#include "platform/timeline/PlayableDirector.h"

#include <algorithm>
#include <cmath>

#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/LiveList.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/scene/Resources.h"

namespace hp {

namespace {

// Evaluates every playing director in the animation step, after the Animators (engine order 400).
class TimelineSystem final : public EngineSystem {
public:
    explicit TimelineSystem(Engine& engine) : engine_(engine) {}

    // Null when there is no current engine. Awake tests for this and then leaves the director
    // unregistered, so no pass ticks it.
    static TimelineSystem* current() {
        Engine* e = Engine::tryCurrent();
        return e ? e->system<TimelineSystem>() : nullptr;
    }

    void add(PlayableDirector& d) { directors_.push_back(Ref<PlayableDirector>(d)); }

    void animate(float dt) override {
        const float unscaled = engine_.time().unscaledDeltaTime;
        // Directors awoken during the pass wait for the next one.
        forEachLive(directors_, [&](PlayableDirector& d) {
            // Testing the state is enough to leave out disabled directors, because OnDisable ends
            // their playback and sets Paused.
            if (d.state() != PlayState::Playing) return;
            if (d.timeUpdateMode == DirectorUpdateMode::GameTime)
                d.tick(dt);
            else if (d.timeUpdateMode == DirectorUpdateMode::UnscaledGameTime)
                d.tick(unscaled);
        });
    }

private:
    Engine& engine_;
    std::vector<Ref<PlayableDirector>> directors_;
};

HP_ENGINE_SYSTEM(TimelineSystem, 400);

// Writes `fov` into the first component of `o` with a writable fieldOfView; false when none has one.
bool writeFieldOfView(GameObject& o, float fov) {
    for (size_t i = 0; i < o.componentCount(); ++i) {
        Component& c = o.componentAt(i);
        const TypeInfo* t = reflect::typeOf(c);
        if (!t || !t->fromObject) continue;
        void* inst = t->fromObject(&c);
        const FieldInfo* f = t->findField("fieldOfView", inst);
        if (!f) continue;
        // The setter is preferred over writing to the field's address. A field that offers neither
        // way is passed over and the search goes on with the next component.
        if (f->setter) return f->setter(inst, Value(fov));
        if (f->address && f->type->write) return f->type->write(f->address(inst), Value(fov));
    }
    return false;
}

}  // namespace

// ---- SignalReceiver ----------------------------------------------------------------------------------

void SignalReceiver::Receive(const std::string& signal) {
    for (size_t i = 0; i < reactions.size(); ++i)  // a reaction may change the list: index, not iterator
        if (reactions[i].signal == signal) reactions[i].reaction.Invoke();
}

// ---- PlayableDirector --------------------------------------------------------------------------------

void PlayableDirector::Awake() {
    if (auto* sys = TimelineSystem::current()) sys->add(*this);
    if (playOnAwake && !playableAsset.empty()) Play();
}

// Acts on a paused playback too, since playing_ stays true during a pause. Raising generation_ in
// the removal branch makes an evaluation that is still on the stack stop.
void PlayableDirector::OnDisable() {
    if (!playing_) return;
    if (pendingDestroy()) {
        // Being removed (with its scene, often): leave the bound objects as they are.
        playing_ = false;
        state_ = PlayState::Paused;
        activations_.clear();
        ++generation_;
        return;
    }
    endPlayback(false);
}

// Reloads only when playableAsset differs from the path last tried. The path is stored before
// loading, so a failed load is remembered as null and not tried again until playableAsset changes.
std::shared_ptr<const TimelineAsset> PlayableDirector::asset() {
    if (assetPath_ != playableAsset) {
        assetPath_ = playableAsset;
        asset_ = playableAsset.empty() ? nullptr : Resources::Load<TimelineAsset>(playableAsset);
    }
    return asset_;
}

double PlayableDirector::duration() {
    auto a = asset();
    return a ? a->duration() : 0.0;
}

void PlayableDirector::Play() {
    if (!asset()) {
        if (playableAsset.empty())
            log::Error("PlayableDirector on '{}': no timeline to play", name());
        else
            log::Error("PlayableDirector on '{}': timeline '{}' is missing or invalid", name(),
                       playableAsset);
        return;
    }
    if (playing_) endPlayback(false);
    start();
}

void PlayableDirector::Play(std::shared_ptr<const TimelineAsset> a) {
    if (!a) {
        Stop();
        return;
    }
    // The old playback must end before asset_ is replaced, because its activation records are
    // indices into the old asset's tracks.
    if (playing_) endPlayback(false);
    asset_ = std::move(a);
    // Setting both paths to the same value keeps asset() from loading again and replacing the
    // asset that was passed in.
    playableAsset = assetPath_ = asset_->path();
    start();
}

// A failed load leaves a running playback alone, unlike passing a null asset, which stops it.
void PlayableDirector::Play(const std::string& assetPath) {
    auto a = TimelineAsset::Load(assetPath);
    if (a) Play(std::move(a));
}

// Needs a non-null asset_ and no playback in progress. It writes no track itself; the objects
// first change at the next tick or Evaluate.
void PlayableDirector::start() {
    ++generation_;
    playing_ = true;
    state_ = PlayState::Playing;
    time_ = std::max(0.0, initialTime);
    jumped_ = true;
    // Cleared before the loop below, since boundObject adds to the list; this gives one warning
    // per track for each playback.
    warned_.clear();
    activations_.clear();
    const auto& tracks = asset_->tracks();
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (tracks[i].type != TimelineTrackType::Activation) continue;
        // Remembers the active flag before the timeline touches the object, which Revert needs
        // later. The id is kept instead of a pointer because the object may be destroyed during
        // playback.
        if (GameObject* o = boundObject(tracks[i])) activations_.push_back({i, o->id(), o->activeSelf()});
    }
    // Comes last because listeners may call back into this director and must find the playback
    // fully set up.
    played.Invoke();
}

void PlayableDirector::Stop() {
    endPlayback(true);
}

// Resets all playback state before touching an object. SetActive can run game code or disable this
// very director, and the nested call then finds playing_ false and returns at once.
void PlayableDirector::endPlayback(bool fireStopped) {
    if (!playing_) return;
    ++generation_;
    playing_ = false;
    state_ = PlayState::Paused;
    time_ = 0.0;
    jumped_ = false;
    std::vector<Activation> acts;
    // Moved into a local so that a Play from a callback, which refills activations_, cannot
    // disturb the loop below.
    acts.swap(activations_);
    auto a = asset_;
    for (const Activation& act : acts) {
        auto* o = static_cast<GameObject*>(Object::resolve(act.target));
        if (!o || o->pendingDestroy()) continue;
        switch (a->tracks()[act.track].postPlayback) {
            case ActivationPostPlayback::Active:
                o->SetActive(true);
                break;
            case ActivationPostPlayback::Inactive:
                o->SetActive(false);
                break;
            case ActivationPostPlayback::Revert:
                o->SetActive(act.activeBefore);
                break;
            case ActivationPostPlayback::LeaveAsIs:
                break;
        }
    }
    if (fireStopped) stopped.Invoke();
}

void PlayableDirector::Pause() {
    if (!playing_ || state_ != PlayState::Playing) return;
    state_ = PlayState::Paused;
    paused.Invoke();
}

// Has no effect once playback has ended, because playing_ is then false; only Play can begin
// again.
void PlayableDirector::Resume() {
    if (playing_) state_ = PlayState::Playing;
}

void PlayableDirector::setTime(double t) {
    time_ = std::max(0.0, t);
    jumped_ = true;
}

// Also works while paused. In Manual mode this is the way to show a newly set time, as the system
// does not tick the director. With Hold, clips that end exactly at the current time stay on.
void PlayableDirector::Evaluate() {
    if (playing_ && asset_) evaluateTracks(time_, extrapolationMode == DirectorWrapMode::Hold);
}

void PlayableDirector::tick(float dt) {
    if (!playing_ || state_ != PlayState::Playing || !asset_) return;
    auto a = asset_;  // kept alive while callbacks run
    const double end = a->duration();
    const double from = time_;
    // Taken and cleared before any callback runs, so a reaction that sets the time raises the flag
    // again for the next tick.
    const bool includeFrom = jumped_;
    jumped_ = false;
    // A negative dt counts as 0, so ticking cannot move the time backwards.
    const double to = from + std::max(0.0f, dt);
    if (to < end) {
        // Stored before the callbacks, so that a time set by a reaction is not overwritten when
        // they return.
        time_ = to;
        if (evaluateTracks(to, false)) sendSignals(from, to, includeFrom);
        return;
    }
    DirectorWrapMode mode = extrapolationMode;
    // A loop of zero length has no position to wrap to, as fmod by 0 gives NaN, so it is treated
    // as Hold.
    if (mode == DirectorWrapMode::Loop && end <= 0.0) mode = DirectorWrapMode::Hold;
    switch (mode) {
        case DirectorWrapMode::Hold:
            time_ = end;
            // On later ticks from equals end and the window is empty, so signals at the end are
            // not sent again on each frame.
            if (evaluateTracks(end, true)) sendSignals(from, end, includeFrom);
            return;
        case DirectorWrapMode::Loop: {
            // With a duration of 5, a step from 4.8 by 0.5 reaches 5.3 and wraps to 0.3. The
            // tracks are written once, at 0.3; then the signals in (4.8, 5] are sent, followed by
            // those in [0, 0.3].
            const double wrapped = std::fmod(to, end);
            time_ = wrapped;
            if (evaluateTracks(wrapped, false) && sendSignals(from, end, includeFrom))
                sendSignals(0.0, wrapped, true);
            return;
        }
        case DirectorWrapMode::None:
            time_ = end;
            // Ends playback only if it is still the same one. When a callback has stopped or
            // restarted it, ending here would cut off the new playback.
            if (evaluateTracks(end, false) && sendSignals(from, end, includeFrom)) endPlayback(true);
            return;
    }
}

// The first binding with the track's name decides: if its object is gone, later entries of that
// name are not tried. Signal tracks return null without a warning, because having no binding is
// normal for them.
GameObject* PlayableDirector::boundObject(const TimelineTrack& track) {
    for (const TimelineBinding& b : bindings) {
        if (b.track != track.name) continue;
        GameObject* o = b.target.get();
        if (o && !o->pendingDestroy()) return o;
        break;
    }
    if (track.type == TimelineTrackType::Signal) return nullptr;
    if (std::find(warned_.begin(), warned_.end(), track.name) == warned_.end()) {
        warned_.push_back(track.name);
        log::Warning("PlayableDirector on '{}': track '{}' has no bound object", name(), track.name);
    }
    return nullptr;
}

// Writes the tracks in asset order, so where two tracks drive the same object the later one wins.
// The local copy of the asset keeps the tracks alive if a callback switches to another one.
bool PlayableDirector::evaluateTracks(double t, bool holdingEnd) {
    const uint32_t generation = generation_;
    auto a = asset_;
    for (const TimelineTrack& track : a->tracks()) {
        if (track.type == TimelineTrackType::Signal) continue;
        GameObject* o = boundObject(track);
        if (!o) continue;
        if (track.type == TimelineTrackType::Activation) {
            bool on = track.activeAt(t, holdingEnd);
            // Calls SetActive only on a change, so the object's callbacks do not run every frame.
            if (o->activeSelf() != on) {
                o->SetActive(on);  // runs OnEnable / OnDisable of the object's components
                if (generation != generation_) return false;
            }
            continue;
        }
        Transform& tr = o->transform();
        // An empty curve leaves that part of the transform as it is; it also must not be sampled,
        // since sample reads the first key.
        if (!track.position.empty()) {
            Vector3 p = track.position.sample(t);
            if (track.localSpace)
                tr.setLocalPosition(p);
            else
                tr.setPosition(p);
        }
        if (!track.rotation.empty()) {
            Quaternion q = track.rotation.sample(t);
            if (track.localSpace)
                tr.setLocalRotation(q);
            else
                tr.setRotation(q);
        }
        if (track.type == TimelineTrackType::Camera && !track.fieldOfView.empty() &&
            !writeFieldOfView(*o, track.fieldOfView.sample(t))) {
            // The suffix keeps this warning apart from the missing-object warning, which is stored
            // under the plain track name.
            std::string key = track.name + "#fov";
            if (std::find(warned_.begin(), warned_.end(), key) == warned_.end()) {
                warned_.push_back(key);
                log::Warning(
                    "PlayableDirector on '{}': camera track '{}': '{}' has no component with a fieldOfView",
                    name(), track.name, o->name());
            }
        }
    }
    return true;
}

bool PlayableDirector::sendSignals(double from, double to, bool includeFrom) {
    struct Due {
        double time;
        size_t track;
        size_t signal;
    };
    auto a = asset_;
    // Collected over all tracks first, so that signals of different tracks go out in time order.
    // At equal times the stable sort keeps track order, then the order within the track.
    std::vector<Due> due;
    for (size_t ti = 0; ti < a->tracks().size(); ++ti) {
        const TimelineTrack& track = a->tracks()[ti];
        for (size_t si = 0; si < track.signals.size(); ++si) {
            double st = track.signals[si].time;
            // Leaving out the start stops a signal from being sent twice by neighbouring windows:
            // one at 1.5 belongs to (1.0, 1.5] and not to (1.5, 2.0].
            if ((includeFrom ? st >= from : st > from) && st <= to) due.push_back({st, ti, si});
        }
    }
    if (due.empty()) return true;
    std::stable_sort(due.begin(), due.end(), [](const Due& x, const Due& y) { return x.time < y.time; });
    const uint32_t generation = generation_;
    for (const Due& d : due) {
        const TimelineTrack& track = a->tracks()[d.track];
        // Tells an unbound track, which falls back to the director's own object, from a bound one
        // whose object is gone, which yields null and drops the signal.
        bool hasBinding = std::any_of(bindings.begin(), bindings.end(),
                                      [&](const TimelineBinding& b) { return b.track == track.name; });
        GameObject* target = hasBinding ? boundObject(track) : &gameObject();
        if (!target) continue;
        // Held as Refs because a reaction may destroy receivers further down the list; the test in
        // the loop skips those.
        std::vector<Ref<SignalReceiver>> receivers;
        for (SignalReceiver* r : target->GetComponents<SignalReceiver>()) receivers.emplace_back(r);
        for (const Ref<SignalReceiver>& r : receivers) {
            if (r) r->Receive(track.signals[d.signal].name);
            if (generation != generation_) return false;
        }
    }
    return true;
}

// Removes every entry of that name, then adds at most one. Without a target, a signal track
// becomes unbound and its signals go to the director's own object.
void PlayableDirector::SetGenericBinding(const std::string& track, GameObject* target) {
    std::erase_if(bindings, [&](const TimelineBinding& b) { return b.track == track; });
    if (target) bindings.push_back(TimelineBinding{track, Ref<GameObject>(target)});
}

// Unlike boundObject, this does not filter out an object that is pending destruction.
GameObject* PlayableDirector::GetGenericBinding(const std::string& track) const {
    for (const TimelineBinding& b : bindings)
        if (b.track == track) return b.target.get();
    return nullptr;
}

// ---- reflection --------------------------------------------------------------------------------------

HP_ENUM(DirectorWrapMode)
    .value("Hold", DirectorWrapMode::Hold)
    .value("Loop", DirectorWrapMode::Loop)
    .value("None", DirectorWrapMode::None);

HP_ENUM(PlayState).value("Paused", PlayState::Paused).value("Playing", PlayState::Playing);

HP_ENUM(DirectorUpdateMode)
    .value("GameTime", DirectorUpdateMode::GameTime)
    .value("UnscaledGameTime", DirectorUpdateMode::UnscaledGameTime)
    .value("Manual", DirectorUpdateMode::Manual);

HP_REFLECT(TimelineBinding).field("track", &TimelineBinding::track).field("target", &TimelineBinding::target);

HP_REFLECT(SignalReaction)
    .field("signal", &SignalReaction::signal)
    .field("reaction", &SignalReaction::reaction);

HP_REFLECT(SignalReceiver)
    .field("reactions", &SignalReceiver::reactions)
    .op("Receive", &SignalReceiver::Receive);

// Writing "time" goes through setTime, so it is clamped and marks a jump just as in code.
// "duration" and "state" have getters only. The cast on "Play" picks the overload without
// arguments.
HP_REFLECT(PlayableDirector)
    .field("playableAsset", &PlayableDirector::playableAsset)
    .field("playOnAwake", &PlayableDirector::playOnAwake)
    .field("extrapolationMode", &PlayableDirector::extrapolationMode)
    .field("timeUpdateMode", &PlayableDirector::timeUpdateMode)
    .field("initialTime", &PlayableDirector::initialTime)
    .field("bindings", &PlayableDirector::bindings)
    .field("played", &PlayableDirector::played)
    .field("paused", &PlayableDirector::paused)
    .field("stopped", &PlayableDirector::stopped)
    .property(
        "time", [](PlayableDirector& d) { return d.time(); },
        [](PlayableDirector& d, double t) { d.setTime(t); })
    .property("duration", [](PlayableDirector& d) { return d.duration(); })
    .property("state", [](PlayableDirector& d) { return d.state(); })
    .op("Play", static_cast<void (PlayableDirector::*)()>(&PlayableDirector::Play))
    .op("Stop", &PlayableDirector::Stop)
    .op("Pause", &PlayableDirector::Pause)
    .op("Resume", &PlayableDirector::Resume)
    .op("Evaluate", &PlayableDirector::Evaluate);

}  // namespace hp
