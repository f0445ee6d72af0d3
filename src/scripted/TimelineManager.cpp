/*
 * Plays the scene's cutscenes and switches the scene's mode, as two separate paths.
 * PlayFromTimelines picks a path from Custscens, starts it on timelinePlayer and points the skip
 * button at SkipCutscene. isTimeLine flips the player object, the camera, the HUD and the listed
 * objects. Neither path calls the other, so callers have to combine them.
 */
#include "scripted/TimelineManager.h"

#include "platform/app/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/scene/Visual.h"
#include "platform/timeline/PlayableDirector.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"

hp::Ref<TimelineManager> TimelineManager::Instance;

void TimelineManager::Awake() {
    // Unlike DialogueManager::Awake, which overwrites, this keeps an existing registration; a new
    // manager gets in only once the Ref is empty.
    if (!Instance) Instance = this;
}

void TimelineManager::Init() {
    isTimeLine(false);
}

void TimelineManager::isTimeLine(bool status) {
    if (Player) Player->SetActive(!status);
    if (CutsceneCamera) CutsceneCamera->gameObject().SetActive(status);
    // Fade and MiniMap are only made transparent. Their objects are not deactivated here, unlike
    // the player and the listed objects.
    if (Fade) Fade->setAlpha(status ? 0.0f : 1.0f);
    if (MiniMap) MiniMap->setAlpha(status ? 0.0f : 1.0f);
    for (auto& o : CutscenesHideObjects)
        if (o) o->SetActive(!status);
    for (auto& o : CutscenesShowObject)
        if (o) o->SetActive(status);
}

void TimelineManager::PlayFromTimelines(Cutscene cutscene) {
    PlayFromTimelines(static_cast<int>(cutscene));
}

void TimelineManager::PlayFromTimelines(int index) {
    const int count = static_cast<int>(Custscens.size());
    int i = index;
    // With 5 cutscenes, index 7 becomes 4. With none, count - 1 is -1, so an empty list ends in
    // the same check as a negative index.
    if (i >= count) i = count - 1;
    // An empty list or a negative index is a content error: play nothing rather than read past the list.
    if (i < 0) {
        hp::log::Error("TimelineManager: no cutscene for index {} ({} cutscenes)", index, count);
        return;
    }
    if (!timelinePlayer) {
        hp::log::Error("TimelineManager: no timeline player");
        return;
    }
    timelinePlayer->Play(Custscens[i]);
    if (!SkipButton) return;
    // Clearing first keeps repeated plays from stacking listeners; otherwise one click would run
    // SkipCutscene once for each earlier play.
    SkipButton->onClick.RemoveAllListeners();
    hp::Ref<TimelineManager> self(this);
    SkipButton->onClick.AddListener([self] {
        if (self) self->SkipCutscene();
    });
}

void TimelineManager::SkipCutscene() {
    if (timelinePlayer) timelinePlayer->setTime(timelinePlayer->duration() - 0.1);
}

HP_REFLECT(TimelineManager)
    .staticField("Instance", &TimelineManager::Instance)
    .field("CutsceneCamera", &TimelineManager::CutsceneCamera)
    .field("Fade", &TimelineManager::Fade)
    .field("MiniMap", &TimelineManager::MiniMap)
    .field("SkipButton", &TimelineManager::SkipButton)
    .field("timelinePlayer", &TimelineManager::timelinePlayer)
    .field("Custscens", &TimelineManager::Custscens)
    .field("CurrentCutscene", &TimelineManager::CurrentCutscene)
    .field("AllCutscenesAssets", &TimelineManager::AllCutscenesAssets)
    .field("CutscenesShowObject", &TimelineManager::CutscenesShowObject)
    .field("CutscenesHideObjects", &TimelineManager::CutscenesHideObjects)
    .field("Player", &TimelineManager::Player)
    .op("Init", &TimelineManager::Init)
    .op("isTimeLine", &TimelineManager::isTimeLine)
    // A name or a Cutscene value reaches the first, a plain number the second (same behaviour).
    .op("PlayFromTimelines",
        static_cast<void (TimelineManager::*)(Cutscene)>(&TimelineManager::PlayFromTimelines))
    .op("PlayFromTimelines", static_cast<void (TimelineManager::*)(int)>(&TimelineManager::PlayFromTimelines))
    .op("SkipCutscene", &TimelineManager::SkipCutscene);
