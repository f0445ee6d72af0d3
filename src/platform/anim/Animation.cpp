/*
 * Plays clips by keeping a copy of the chosen one in playing_ and moving time_ along it. Play
 * fills both, advance turns the time passed into a step of the local transform, and Stop empties
 * them, an unset playing_ being the mark of a stopped player. Awake hands the component to the
 * animation system, whose pass then drives advance.
 */
#include "platform/anim/Animation.h"

#include "platform/anim/AnimationSystem.h"
#include "platform/app/Log.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"

namespace hp {

void Animation::Awake() {
    if (auto* sys = AnimationSystem::current()) sys->add(*this);
}

void Animation::OnEnable() {
    if (playAutomatically && clip.isValid()) Play();
}

void Animation::OnDisable() {
    Stop();
}

bool Animation::Play() {
    if (!clip.isValid()) {
        log::Warning("Animation on '{}': no default clip to play", name());
        return false;
    }
    playing_ = clip;
    time_ = 0.0f;
    return true;
}

bool Animation::Play(const std::string& clipName) {
    const AnimationClip* c = GetClip(clipName);
    if (!c) {
        log::Warning("Animation on '{}': the clip '{}' could not be played because it could not be found",
                     name(), clipName);
        return false;
    }
    playing_ = *c;
    time_ = 0.0f;
    return true;
}

void Animation::Stop() {
    playing_ = AnimationClip{};
    time_ = 0.0f;
}

void Animation::Stop(const std::string& clipName) {
    if (IsPlaying(clipName)) Stop();
}

void Animation::AddClip(const AnimationClip& c, const std::string& newName) {
    AnimationClip copy = c;
    copy.name = newName;
    for (AnimationClip& existing : clips) {
        if (existing.name == newName) {
            // A clip of that name that is playing goes on unchanged, because playing_ is a copy.
            existing = copy;
            return;
        }
    }
    clips.push_back(std::move(copy));
}

const AnimationClip* Animation::GetClip(const std::string& clipName) const {
    // The list is searched first, so an entry in clips hides a default clip of the same name.
    for (const AnimationClip& c : clips)
        if (c.name == clipName) return &c;
    if (clip.isValid() && clip.name == clipName) return &clip;
    return nullptr;
}

void Animation::advance(float dt) {
    if (!playing_.isValid()) return;
    const float from = time_;
    time_ += dt;
    Vector3 move;
    float turn = 0.0f;
    playing_.motionBetween(from, time_, move, turn);
    if (move != Vector3(0.0f) || turn != 0.0f) {
        Transform& tr = transform();
        Quaternion q = tr.localRotation();
        // The step follows the heading halfway through the turn: with a turn of 90 degrees, a
        // forward move goes out at 45.
        tr.setLocalPosition(tr.localPosition() + q * (AngleAxis(turn * 0.5f, Vec3::up) * move));
        tr.setLocalRotation(q * AngleAxis(turn, Vec3::up));
    }
    // Tested after the move, so the last stretch still counts: at 0.9 of a 1 s clip, a step of 0.2
    // moves for 0.1 s and then stops.
    if (!playing_.loop && time_ >= playing_.length) Stop();
}

HP_REFLECT(Animation)
    .field("clip", &Animation::clip)
    .field("clips", &Animation::clips)
    .field("playAutomatically", &Animation::playAutomatically)
    .property("isPlaying", [](Animation& a) { return a.isPlaying(); })
    .property("time", [](Animation& a) { return a.time(); })
    .op("Play", static_cast<bool (Animation::*)(const std::string&)>(&Animation::Play))
    .op("Stop", static_cast<void (Animation::*)()>(&Animation::Stop));

}  // namespace hp
