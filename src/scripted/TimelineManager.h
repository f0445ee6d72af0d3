#pragma once
// The cutscene player of the gameplay scene: plays the cutscenes by name on one timeline player, lets
// the player skip them and switches the scene between play mode and cutscene mode. Starting a
// cutscene never switches the mode: event lists call isTimeLine (TimelineEvents on an object that the
// cutscene shows at its start and hides at its end is the usual way).

#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"
#include "scripted/Cutscene.h"

namespace hp {
class Button;
class Camera;
class CanvasGroup;
class GameObject;
class PlayableDirector;
}  // namespace hp

class TimelineManager : public hp::Behaviour {
public:
    /// The registered player: the first live one (a later one leaves the registration alone).
    static hp::Ref<TimelineManager> Instance;

    hp::Ref<hp::Camera> CutsceneCamera;            ///< its object is shown only in cutscene mode
    hp::Ref<hp::CanvasGroup> Fade;                 ///< HUD; alpha 1 in play mode, 0 in cutscene mode
    hp::Ref<hp::CanvasGroup> MiniMap;              ///< the minimap; alpha 1 in play mode, 0 in cutscene mode
    hp::Ref<hp::Button> SkipButton;                ///< rewired to SkipCutscene by every PlayFromTimelines
    hp::Ref<hp::PlayableDirector> timelinePlayer;  ///< plays the cutscenes
    /// Resource paths of the cutscene timelines, indexed by Cutscene value.
    std::vector<std::string> Custscens;
    Cutscene CurrentCutscene = Cutscene::Level1TimeLine;        ///< scene data; not used by the operations
    hp::Ref<hp::GameObject> AllCutscenesAssets;                 ///< parent of the cutscene objects; not used
    std::vector<hp::Ref<hp::GameObject>> CutscenesShowObject;   ///< shown in cutscene mode only
    std::vector<hp::Ref<hp::GameObject>> CutscenesHideObjects;  ///< hidden in cutscene mode only
    hp::Ref<hp::GameObject> Player;                             ///< hidden in cutscene mode

    /// Play mode (isTimeLine(false)); called by the session controller's start-up.
    void Init();
    /// true: cutscene mode, false: play mode. Absolute: calling it twice with true counts once.
    void isTimeLine(bool status);
    /// Plays Custscens[value] from its start (an index past the end plays the last one), then makes
    /// SkipCutscene the skip button's only run-time listener. Neither switches the mode nor shows the
    /// button. An empty list or a negative index plays nothing (logged).
    void PlayFromTimelines(Cutscene CurrentCutscene);
    void PlayFromTimelines(int index);
    /// Jumps the timeline player to 0.1 s before the end, so the cutscene's last moments still play.
    void SkipCutscene();

    void Awake() override;
};
