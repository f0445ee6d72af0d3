#pragma once
// The controller of one played activity, in the gameplay scene "GamePlay". It applies the mode at
// start, starts the progress singleton, the activity manager and the cutscene player, and owns the end
// of the activity: win and fail sequences, pause and resume, the information and skip panels, restart,
// next, skip and the way back to the menus. Everything that outlives the scene is in the progress store.

#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"

namespace hp {
class GameObject;
class Transform;
class Button;
class AudioSource;
}  // namespace hp
class RoomsActivator;

class GameManager : public hp::Behaviour {
public:
    /// The controller of the loaded gameplay scene (the last one created wins).
    static hp::Ref<GameManager> instance;

    hp::Ref<hp::GameObject> winPanel;                   ///< shown when the activity is won
    hp::Ref<hp::GameObject> skipPanel;                  ///< confirmation panel for skipping
    hp::Ref<hp::GameObject> LossPanel;                  ///< shown when the activity is failed
    hp::Ref<hp::GameObject> pausePanel;                 ///< the pause panel
    hp::Ref<hp::GameObject> skipBtn, pausBtn, infoBtn;  ///< scene references; no operation uses them
    hp::Ref<hp::GameObject> infoPanel;                  ///< the information panel
    hp::Ref<hp::GameObject> chkpnl;                     ///< a panel the controller only shows
    hp::Ref<hp::Button> infobtn, pausbtn;               ///< scene references; no operation uses them
    hp::Ref<hp::Button> ActionBtn;                      ///< the context action button rewired by triggers
    hp::Ref<hp::GameObject> Player;                     ///< the player character
    hp::Ref<hp::GameObject> Teacher;                    ///< the pursuer character; scaled in teacher mode
    hp::Ref<hp::GameObject> TimerControl;               ///< the level timer object; hidden on a win
    hp::Ref<hp::GameObject> PlayerControlCanves;        ///< on-screen controls; hidden at the end
    hp::Ref<hp::Transform> GlowerkinPositions;          ///< children: the pursuer's start points per activity
    hp::Ref<hp::GameObject> LoadingPanel;               ///< shown while a scene change is under way
    hp::Ref<hp::AudioSource> BtnClickSound;             ///< button click sound
    hp::Ref<hp::AudioSource> Winlevlsound;              ///< win jingle
    hp::Ref<hp::AudioSource> BoyLaugLevelWin;           ///< a laugh played on a win
    hp::Ref<hp::GameObject> MapBeldamTech;              ///< hidden by the win sequence
    hp::Ref<hp::GameObject> School, House;              ///< scene references; no operation uses them

    /// Starts the fail sequence (a catch, the timer running out).
    void ActivityFail();
    /// Starts the win sequence.
    void ActivityComplete();
    void Resume();
    void Restart();
    void Next();
    void SkipLevel();
    void DonotSkipLevel();
    void MainMenu();
    void InfoPanelShow();
    void InfoButtonCod();
    void SkipPanelShow_SkipButton();
    void PausePanelShow_pauseButton();
    void ckpnlshow();
    void SoundBtnClick();
    /// Places Player at the transform's world position and rotation.
    void SetPlayerPositionAndRotation(hp::Transform& dummyPosition);
    void ActivateCurrentRoom();
    void IncreasePlayerScale();
    void IncreaseTeacherScale();
    void Init();

    void Awake() override;
    void Start() override;

private:
    static int ActivityValue();
    static int ModeValue();
    void UnlockStep();
    void ReloadGamePlay();
    hp::Sequence WinSequence();
    hp::Sequence FailSequence();
    hp::Sequence LeaveToModeSelection();
    hp::Ref<RoomsActivator> roomsActivator;
};
