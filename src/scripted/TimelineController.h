#pragma once
// Plays a cutscene from an object of its own: by name through the scene's TimelineManager, or a
// timeline of its own on a timeline player handed to it, with its own skip button.

#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"
#include "scripted/Cutscene.h"

namespace hp {
class Button;
class PlayableDirector;
}  // namespace hp

class TimelineController : public hp::Behaviour {
public:
    ::Cutscene Cutscene = ::Cutscene::Level1TimeLine;  ///< what Play() starts
    std::string OverideThisTimeline;  ///< resource path of the timeline PlayThisTimeline plays
    hp::Ref<hp::Button> SkipButton;   ///< optional skip button for PlayThisTimeline
    /// The player given to the last PlayThisTimeline (set by it, not authored).
    hp::Ref<hp::PlayableDirector> timelinePlayer;

    /// TimelineManager::Instance->PlayFromTimelines(Cutscene); nothing without a manager.
    void Play();
    /// Play() after `t` scaled seconds (cancelled if this object is hidden first).
    void Play(float t);
    /// `playable` plays OverideThisTimeline and becomes timelinePlayer; then SkipCutscene becomes the
    /// skip button's only run-time listener, or, without a skip button, "NoSkipButtton" is logged as an
    /// error and the cutscene plays unskippable.
    void PlayThisTimeline(hp::PlayableDirector& playable);
    /// Jumps timelinePlayer to 0.2 s before the end.
    void SkipCutscene();

private:
    hp::Sequence PlayAfter(float t);
};
