#pragma once
// The first screens: the two loading displays (`splash`, `splash1`) that count to 100 % and then load
// the next scene as the only scene, the main menu (`MenuManager`), and small helpers used on several
// screens (`InternetChecker`, `GoAwayAtEscapeKey`, `load`).
//
// Scene flow: start-up display ("Splash") → "MainMenu" → its loading panel → "ModSelection" → the
// mode scene's `splash1` → "School" (ModePref 0) or "House" (otherwise).

#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"

namespace hp {
class AudioSource;
class GameObject;
class Slider;
class Text;
class Transform;
}  // namespace hp

/// Loading display: every frame adds Speed x the scaled frame time (percent) to CurrentAmount, shows it
/// truncated ("37%") on the label of TextIndicater and as the fill of the image of LoadingBar; once the
/// amount starts a frame at 100 or more it shows "DONE!", hides textLoading and requests the target scene
/// as the only scene (again on every later frame until the scene is replaced). Hidden, it does not
/// count. Every reference may be empty.
class splashBase : public hp::Behaviour {
public:
    hp::Ref<hp::Transform> LoadingBar;     ///< holds the progress bar image (fill amount = amount / 100)
    hp::Ref<hp::Transform> TextIndicater;  ///< holds the percentage label, then "DONE!"
    hp::Ref<hp::Transform> textLoading;    ///< "loading" caption shown while counting
    float CurrentAmount = 0.0f;            ///< percent; starts at 0
    float Speed = 0.0f;                    ///< percent per second of scaled time (> 0)
    std::string SceneName;                 ///< the scene loaded at 100 %

    void Update() override;

protected:
    /// What happens at 100 %.
    virtual void Complete() = 0;
};

/// Loading display without sound: loads SceneName at 100 %.
class splash : public splashBase {
protected:
    void Complete() override;
};

/// Loading display with sound; in the scene "ModSelection" it picks the environment by "ModePref".
class splash1 : public splashBase {
public:
    hp::Ref<hp::AudioSource> SplashSound;  ///< played once when created

    /// Loads the target as the only scene: in the active scene "ModSelection" "House" when "ModePref" is
    /// not 0, else "School" (stored in SceneName); elsewhere SceneName. The argument is not used.
    void loadScen(const std::string& sceneName);

    void Awake() override;

protected:
    void Complete() override;
};

/// Hides its object 4 s (scaled) after it is created.
class load : public hp::Behaviour {
public:
    void NOW();
    void Awake() override;

private:
    hp::Sequence Later();
};

/// The main menu.
class MenuManager : public hp::Behaviour {
public:
    hp::Ref<hp::GameObject> loadingbar;      ///< shown for 2.5 s by loadingbarfunction
    hp::Ref<hp::GameObject> LoadingPanel;    ///< shown by play(); its loading display loads "ModSelection"
    hp::Ref<hp::GameObject> loading;         ///< not used by the operations
    hp::Ref<hp::GameObject> settingsPanel;   ///< not used by the operations
    hp::Ref<hp::Slider> SensitivitSlider;    ///< camera sensitivity
    hp::Ref<hp::GameObject> Environment;     ///< not used by the operations
    hp::Ref<hp::Slider> sliderBar;           ///< not used by the operations
    hp::Ref<hp::Text> CashText;              ///< the balance after the free-cash button
    hp::Ref<hp::GameObject> Object;          ///< the options panel
    hp::Ref<hp::AudioSource> BtnClickSound;  ///< button click sound
    hp::Ref<hp::GameObject> panelmenu;       ///< the menu panel; its first child carries the intro animation

    /// Enables the animation component on the first child of panelmenu.
    void menuanimation();
    void play();
    void _Option();
    void _backbutton();
    /// Stores the slider's value under "Sensitivity" (float).
    void setSensitivity();
    /// +100 cash at once; the new balance goes to CashText.
    void MoreCash();
    /// Opens `links.privacy_policy`.
    void PrivacyPolicy();
    /// Opens `links.developer_page`.
    void moreGames();
    /// Opens the game's page of the Android store (`store.android_app_prefix` + package identifier).
    void rateUs();
    void loadingbarfunction();
    void loadingbarwait();
    void BtnSound();

    void Awake() override;

private:
    hp::Sequence After(float seconds, void (MenuManager::*op)());
};

/// Shows its panel while the device reports no network at all.
class InternetChecker : public hp::Behaviour {
public:
    hp::Ref<hp::GameObject> internetCheckerPanel;
    /// Quits the application.
    void ExitGame();
    void Update() override;
};

/// Hides its own object in the frame the escape (back) key is released.
class GoAwayAtEscapeKey : public hp::Behaviour {
public:
    void Update() override;
};
