/*
 * Starts cutscenes in two ways: Play goes through TimelineManager by Cutscene value, while
 * PlayThisTimeline runs its own path on a given director and remembers that director, so that the
 * skip button's click can reach it through SkipCutscene.
 */
#include "scripted/TimelineController.h"

#include "platform/app/Log.h"
#include "platform/core/Reflect.h"
#include "platform/timeline/PlayableDirector.h"
#include "platform/ui/Button.h"
#include "scripted/TimelineManager.h"

void TimelineController::Play() {
    if (TimelineManager::Instance) TimelineManager::Instance->PlayFromTimelines(Cutscene);
}

void TimelineController::Play(float t) {
    StartSequence(PlayAfter(t));
}

hp::Sequence TimelineController::PlayAfter(float t) {
    co_await hp::WaitSeconds(t);
    Play();
}

void TimelineController::PlayThisTimeline(hp::PlayableDirector& playable) {
    playable.Play(OverideThisTimeline);
    timelinePlayer = playable;
    if (!SkipButton) {
        hp::log::Error("NoSkipButtton");
        return;
    }
    SkipButton->onClick.RemoveAllListeners();
    // The listener holds a Ref and tests it on each click, because the button may outlive this
    // component.
    hp::Ref<TimelineController> self(this);
    SkipButton->onClick.AddListener([self] {
        if (self) self->SkipCutscene();
    });
}

void TimelineController::SkipCutscene() {
    // A 10 s timeline jumps to 9.8 s, so its closing moments are still played.
    if (timelinePlayer) timelinePlayer->setTime(timelinePlayer->duration() - 0.2);
}

HP_REFLECT(TimelineController)
    .field("Cutscene", &TimelineController::Cutscene)
    .field("OverideThisTimeline", &TimelineController::OverideThisTimeline)
    .field("SkipButton", &TimelineController::SkipButton)
    .field("timelinePlayer", &TimelineController::timelinePlayer)
    .op("Play", static_cast<void (TimelineController::*)()>(&TimelineController::Play))
    .op("Play", static_cast<void (TimelineController::*)(float)>(&TimelineController::Play))
    .op("PlayThisTimeline", &TimelineController::PlayThisTimeline)
    .op("SkipCutscene", &TimelineController::SkipCutscene);
