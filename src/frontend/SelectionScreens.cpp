/*
 * Runs the mode screen and two level screens, which share the stored progress and the scene
 * loader. The mode screen stores the chosen mode, and the level screens read the unlocked count to
 * make that many buttons pressable. Picking a level stores its number under "Activity" before the
 * gameplay scene is requested. Some moves add and remove scenes through the loader, while others
 * replace everything with a Single load, so the two kinds are not interchangeable.
 */
#include "frontend/SelectionScreens.h"

#include "monetisation/AddIds.h"
#include "monetisation/AddsCalling.h"
#include "monetisation/GoogleAnalytics.h"
#include "monetisation/Guard.h"
#include "platform/anim/Animator.h"
#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "session/PlayerPrefsManager.h"
#include "session/SceneLoader.h"

using hp::PlayerPrefs;

namespace {

void show(const hp::Ref<hp::GameObject>& o, bool v) {
    if (o) o->SetActive(v);
}

void play(const hp::Ref<hp::AudioSource>& s) {
    if (s) s->Play();
}

// Gives null for a missing parent as well as for an index outside its children, so the unlocking
// loops can use it as their stop test.
hp::GameObject* childOf(const hp::Transform* t, int i) {
    if (!t || i < 0 || static_cast<size_t>(i) >= t->childCount()) return nullptr;
    return &t->GetChild(static_cast<size_t>(i))->gameObject();
}

// Makes the button on `button` pressable; hides `badge` (each may be missing).
void unlock(hp::GameObject* button, hp::GameObject* badge) {
    // The object may exist without a Button component; the badge is hidden either way.
    if (button)
        if (auto* b = button->GetComponent<hp::Button>()) b->interactable = true;
    if (badge) badge->SetActive(false);
}

// Logs and returns null when no loader runs; callers then skip their scene changes but still carry
// out the rest of the method.
SceneLoader* loader(const char* who) {
    if (!SceneLoader::instance) hp::log::Error("{}: no scene loader is running", who);
    return SceneLoader::instance.get();
}

}  // namespace

// ---- ModSelection ----

void ModSelection::Awake() {
    // Raises a stored progress below 5 to 5 and leaves higher values alone: 2 becomes 5, 7 stays
    // 7. It has to precede the LockImage test below, which reads the same value.
    if (PlayerPrefsManager::UnlockedActivityPref() < 5) PlayerPrefsManager::setUnlockedActivityPref(5);
    show(teachPanel, false);
    hp::log::Info("Activity{}", PlayerPrefsManager::ActivityPref());
    if (PlayerPrefsManager::UnlockedActivityPref() > 1) show(LockImage, false);
    GoogleAnalytics::LogScreenGuarded("ModeSlection");
}

void ModSelection::StdMode() {
    PlayerPrefsManager::setModePref(0);
    show(LoadPanel, true);
    GoogleAnalytics::LogScreenGuarded("StudentMode");
}

// The mode is stored only when progress is above 2. In the locked case the earlier mode stays
// stored, and the player gets the lock image and the panel instead of the loading screen.
void ModSelection::TeachMod() {
    if (PlayerPrefsManager::UnlockedActivityPref() > 2) {
        PlayerPrefsManager::setModePref(1);
        show(LoadPanel, true);
        show(LockImage, false);
        show(teachPanel, false);
    } else {
        show(LockImage, true);
        show(teachPanel, true);
        SetOpen(true);
    }
    GoogleAnalytics::LogScreenGuarded("TeacherMode");
}

// Opening and closing go through the animator's "Open" flag. A missing panel, or one without an
// Animator, is silently left alone.
void ModSelection::SetOpen(bool open) {
    if (!panel) return;
    if (auto* a = panel->GetComponent<hp::Animator>()) a->SetBool("Open", open);
}

// Only the animator flag changes here; teachPanel stays active until Awake or an unlocked TeachMod
// hides it.
void ModSelection::OkButnTeachCod() {
    SetOpen(false);
}

void ModSelection::BackToMainMenu() {
    // Shown before the load is requested, so the loading picture is already active when the scene
    // change begins.
    show(Loding1, true);
    hp::SceneManager::LoadScene("MainMenu", hp::LoadSceneMode::Single);
}

void ModSelection::ClickSoundBtn() {
    play(BtnClickSound);
}

void ModSelection::RateUs() {
    hp::Application::OpenURL(AddIds::StoreLink(hp::Application::identifier(), false));
}

// ---- levelselection ----

void levelselection::Awake() {
    // The time scale is global and outlives a scene change, so a scene left while paused would
    // otherwise keep this one frozen.
    hp::Time::setTimeScale(1.0f);
    hp::log::Info("UnlockedActivity{}", PlayerPrefs::GetInt("UnlockedLevel", 0));
    hp::log::Info("CurrentActivity{}", PlayerPrefs::GetInt("Activity", 0));
    // A missing "ModePref" key counts as 0 and opens the first list, 1 opens the second, and other
    // values open neither.
    if (PlayerPrefs::GetInt("ModePref", 0) == 0 && Mode1) {
        Mode1->gameObject().SetActive(true);
        if (scrollRect) scrollRect->content = Mode1;
        // The bound is inclusive, so button 0 is unlocked even with nothing stored; a stored 2
        // unlocks buttons 0, 1 and 2.
        for (int i = 0; i <= PlayerPrefs::GetInt("UnlockedLevel", 0); ++i) {
            hp::GameObject* button = childOf(&Mode1->transform(), i);
            if (!button) break;  // a stored value beyond the last button
            // In this mode the badge is not under the button: it is child 1 of the row with the
            // same index under levels. Both hierarchies must therefore keep the same order. A
            // missing row still lets the button unlock.
            hp::GameObject* row = childOf(levels.get(), i);
            unlock(button, row ? childOf(&row->transform(), 1) : nullptr);
        }
    }
    if (PlayerPrefs::GetInt("ModePref", 0) == 1 && Mode2) {
        Mode2->gameObject().SetActive(true);
        hp::log::Info("UnlockedActivity2{}", PlayerPrefs::GetInt("UnlockedLevel2", 0));
        if (scrollRect) scrollRect->content = Mode2;
        for (int i = 0; i <= PlayerPrefs::GetInt("UnlockedLevel2", 0); ++i) {
            hp::GameObject* button = childOf(&Mode2->transform(), i);
            if (!button) break;
            // Here the badge is child 1 of the button itself, so levels is not consulted.
            unlock(button, childOf(&button->transform(), 1));
        }
    }
    GoogleAnalytics::LogScreenGuarded("LevelSelection");
}

// The level number is stored before the scene requests, so it is in place when "GamePlay" starts.
// PlayLevel(4) stores 4 and reports "LevelIndex4".
void levelselection::PlayLevel(int level) {
    PlayerPrefs::SetInt("Activity", level);
    show(LoadingPanel, true);
    if (SceneLoader* l = loader("levelselection")) {
        l->UnloadScene("LevelSelection");
        l->LoadScene("GamePlay");
    }
    // The ad call comes after the scene requests and also runs when no loader was found.
    GuardedCall("ads", [] { AddsCalling::Show_Ads(); });
    GoogleAnalytics::LogScreenGuarded("LevelIndex" + std::to_string(PlayerPrefs::GetInt("Activity", 0)));
}

// Despite its name, this goes to the mode screen "ModSelection", not to the main menu.
void levelselection::BackFromLevelToMainMenu() {
    show(Loding1, true);
    hp::Time::setTimeScale(1.0f);
    hp::SceneManager::LoadSceneAsync("ModSelection", hp::LoadSceneMode::Single);
}

void levelselection::BtnClickSound() {
    play(buttonClickSound);
}

void levelselection::BtnPress_Sound() {
    play(buttonPressSound);
}

void levelselection::RateUs() {
    hp::Application::OpenURL(AddIds::StoreLink(hp::Application::identifier(), false));
}

// ---- LevelSelection (older screen) ----

void LevelSelection::Awake() {
    hp::log::Info("Activity{}", PlayerPrefs::GetInt("Activity", 0));
    hp::log::Info("UnlockedLevel{}", PlayerPrefs::GetInt("UnlockedLevel", 0));
    // Same inclusive rule as in levelselection, but the buttons are direct children of levels and
    // have no badge to hide.
    for (int i = 0; i <= PlayerPrefs::GetInt("UnlockedLevel", 0); ++i) {
        hp::GameObject* button = childOf(levels.get(), i);
        if (!button) break;
        unlock(button, nullptr);
    }
}

// Stores the level and swaps scenes through the loader, whereas GotoGamePlay below replaces all
// scenes and leaves the stored "Activity" as it was.
void LevelSelection::PlayLvl(int lvl) {
    PlayerPrefs::SetInt("Activity", lvl);
    if (SceneLoader* l = loader("LevelSelection")) {
        l->UnloadScene("LevelSelection");
        l->LoadScene("GamePlay");
    }
}

void LevelSelection::GotoGamePlay() {
    hp::SceneManager::LoadScene("GamePlay", hp::LoadSceneMode::Single);
}

// The target "ModeSelection" differs by one letter from the "ModSelection" used in Back below.
// They are two different scenes, so the spelling matters.
void LevelSelection::backButton() {
    if (SceneLoader* l = loader("LevelSelection")) {
        l->LoadScene("ModeSelection");
        l->UnloadScene("LevelSelection");
    }
}

void LevelSelection::Back() {
    hp::SceneManager::LoadScene("ModSelection", hp::LoadSceneMode::Single);
}

void LevelSelection::MoreCash() {
    GuardedCall("cash reward", [this] { StartSequence(giveReward()); });
}

// The balance is read after the wait, so changes made during that half second are kept: 100 cash,
// 30 spent meanwhile, ends at 90.
hp::Sequence LevelSelection::giveReward() {
    co_await hp::WaitSeconds(0.5f);
    PlayerPrefsManager::setCashPref(hp::Mathf::SaturatingAdd(PlayerPrefsManager::CashPref(), 20));
    if (Cash) Cash->text = std::to_string(PlayerPrefsManager::CashPref());
}

// ---- reflection ----

HP_REFLECT(ModSelection)
    .field("teachPanel", &ModSelection::teachPanel)
    .field("Loding1", &ModSelection::Loding1)
    .field("LoadPanel", &ModSelection::LoadPanel)
    .field("BtnClickSound", &ModSelection::BtnClickSound)
    .field("panel", &ModSelection::panel)
    .field("LockImage", &ModSelection::LockImage)
    .op("StdMode", &ModSelection::StdMode)
    .op("TeachMod", &ModSelection::TeachMod)
    .op("OkButnTeachCod", &ModSelection::OkButnTeachCod)
    .op("BackToMainMenu", &ModSelection::BackToMainMenu)
    .op("ClickSoundBtn", &ModSelection::ClickSoundBtn)
    .op("RateUs", &ModSelection::RateUs);

HP_REFLECT(levelselection)
    .field("levelarray", &levelselection::levelarray)
    .field("LoadingPanel", &levelselection::LoadingPanel)
    .field("Loding1", &levelselection::Loding1)
    .field("levels", &levelselection::levels)
    .field("playbutton", &levelselection::playbutton)
    .field("buttonClickSound", &levelselection::buttonClickSound)
    .field("buttonPressSound", &levelselection::buttonPressSound)
    .field("natureSound", &levelselection::natureSound)
    .field("Mode1", &levelselection::Mode1)
    .field("Mode2", &levelselection::Mode2)
    .field("scrollRect", &levelselection::scrollRect)
    .op("PlayLevel", &levelselection::PlayLevel)
    .op("BackFromLevelToMainMenu", &levelselection::BackFromLevelToMainMenu)
    .op("BtnClickSound", &levelselection::BtnClickSound)
    .op("BtnPress_Sound", &levelselection::BtnPress_Sound)
    .op("RateUs", &levelselection::RateUs);

// Differs from levelselection above only in letter case. They are separate types with their own
// operations, PlayLvl here and PlayLevel there.
HP_REFLECT(LevelSelection)
    .field("levels", &LevelSelection::levels)
    .field("loading", &LevelSelection::loading)
    .field("sliderBar", &LevelSelection::sliderBar)
    .field("playBtn", &LevelSelection::playBtn)
    .field("Cash", &LevelSelection::Cash)
    .op("PlayLvl", &LevelSelection::PlayLvl)
    .op("GotoGamePlay", &LevelSelection::GotoGamePlay)
    .op("backButton", &LevelSelection::backButton)
    .op("Back", &LevelSelection::Back)
    .op("MoreCash", &LevelSelection::MoreCash);
