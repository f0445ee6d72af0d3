#pragma once
// Mode and level selection.
//
// `ModSelection` (scene "ModSelection"): student mode or teacher mode; teacher mode opens once
// "UnlockedLevel" > 2, and the screen raises "UnlockedLevel" to at least 5 when it opens. Choosing a mode
// stores "ModePref" and shows the loading panel whose `splash1` loads "School" or "House".
// `levelselection` (scene "LevelSelection", added on top of the environment): the list of the current
// mode with activities 0..U (10..10+U2) pressable; picking one stores "Activity", swaps "LevelSelection"
// for "GamePlay" and asks for an interstitial.
// `LevelSelection`: the older single-list screen (not in the shipped flow).

#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"

namespace hp {
class AudioSource;
class Button;
class GameObject;
class RectTransform;
class ScrollRect;
class Slider;
class Text;
class Transform;
}  // namespace hp

class ModSelection : public hp::Behaviour {
public:
    hp::Ref<hp::GameObject> teachPanel;  ///< the teacher-mode lock message
    hp::Ref<hp::GameObject> Loding1;     ///< shown when going back to the main menu
    hp::Ref<hp::GameObject> LoadPanel;   ///< loading panel with the splash1 that loads the environment
    hp::Ref<hp::AudioSource> BtnClickSound;
    hp::Ref<hp::GameObject> panel;      ///< the lock message's animator (boolean "Open")
    hp::Ref<hp::GameObject> LockImage;  ///< lock icon on the teacher-mode button

    void StdMode();
    void TeachMod();
    void OkButnTeachCod();
    void BackToMainMenu();
    void ClickSoundBtn();
    void RateUs();

    void Awake() override;

private:
    void SetOpen(bool open);
};

class levelselection : public hp::Behaviour {
public:
    std::vector<hp::Ref<hp::GameObject>> levelarray;  ///< not used by the operations
    hp::Ref<hp::GameObject> LoadingPanel;             ///< shown when an activity is picked
    hp::Ref<hp::GameObject> Loding1;                  ///< shown when going back
    hp::Ref<hp::Transform> levels;   ///< child i holds, as its child 1, the lock badge of activity i
    hp::Ref<hp::Button> playbutton;  ///< not used by the operations
    hp::Ref<hp::AudioSource> buttonClickSound, buttonPressSound, natureSound;
    hp::Ref<hp::RectTransform> Mode1;  ///< student buttons: child i = activity i
    hp::Ref<hp::RectTransform>
        Mode2;  ///< teacher buttons: child i = activity 10 + i (lock badge: its child 1)
    hp::Ref<hp::ScrollRect> scrollRect;  ///< shows the list of the mode

    /// Stores the activity, shows LoadingPanel, swaps "LevelSelection" for "GamePlay", then (guarded)
    /// the interstitial and the screen hit "LevelIndex<n>".
    void PlayLevel(int level);
    /// Shows Loding1 and loads "ModSelection" as the only scene.
    void BackFromLevelToMainMenu();
    void BtnClickSound();
    void BtnPress_Sound();
    void RateUs();

    void Awake() override;
};

class LevelSelection : public hp::Behaviour {
public:
    hp::Ref<hp::Transform> levels;  ///< child i = the button of activity i
    hp::Ref<hp::GameObject> loading;
    hp::Ref<hp::Slider> sliderBar;
    hp::Ref<hp::Button> playBtn;
    hp::Ref<hp::Text> Cash;  ///< the balance after the free-cash reward

    void PlayLvl(int lvl);
    void GotoGamePlay();
    void backButton();
    void Back();
    /// +20 cash 0.5 s (scaled) later.
    void MoreCash();

    void Awake() override;

private:
    hp::Sequence giveReward();
};
