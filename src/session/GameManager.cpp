/*
 * Runs one activity from start to end through timed sequences, panel switches and the global time
 * scale. Start applies the mode and initialises the other managers; later calls end the activity,
 * pause it or leave the scene. Progress passes between scene loads through PlayerPrefs: the
 * activity index, the mode and one unlock counter per mode are read afresh at each use, so a write
 * takes effect at the next read. The end sequences and the pause slow the clock almost to a stop,
 * and the calls that continue or leave set it back to 1.
 */
#include "session/GameManager.h"

#include "monetisation/AddsCalling.h"
#include "monetisation/GoogleAnalytics.h"
#include "monetisation/Guard.h"
#include "platform/app/Log.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "scripted/TimelineManager.h"
#include "session/ActivityManager.h"
#include "session/SaveManager.h"
#include "session/SceneLoader.h"

using hp::PlayerPrefs;
using hp::Time;

hp::Ref<GameManager> GameManager::instance;

namespace {
// Scene references may be unset, so show and play skip an empty one and the rest of a sequence
// still runs.
void show(const hp::Ref<hp::GameObject>& o, bool v) {
    if (o) o->SetActive(v);
}
void play(const hp::Ref<hp::AudioSource>& s) {
    if (s) s->Play();
}
}  // namespace

int GameManager::ActivityValue() {
    return PlayerPrefs::GetInt("Activity", 0);
}
int GameManager::ModeValue() {
    return PlayerPrefs::GetInt("ModePref", 0);
}

// Set in Awake, ahead of Start, because code such as PlayerDamage::Start reads instance to find
// the player.
void GameManager::Awake() {
    instance = this;
}

void GameManager::Start() {
    if (ModeValue() == 1) {
        IncreasePlayerScale();
        IncreaseTeacherScale();
    }
    // The win and fail sequences leave the clock nearly stopped, so a new activity begins by
    // setting full speed.
    Time::setTimeScale(1.0f);
    // Looked up before Init, so that ActivateCurrentRoom already has its target if something
    // started by Init calls it.
    roomsActivator = hp::FindObjectOfType<RoomsActivator>();
    hp::log::Info("{}", ActivityValue());
    Init();
    GoogleAnalytics::LogScreenGuarded("GamePlayIndex" + std::to_string(ActivityValue()));
}

// A manager that is absent is skipped. Progress is initialised first, then the activity, then the
// cutscenes.
void GameManager::Init() {
    if (SaveManager::Instance) SaveManager::Instance->Init();
    if (ActivityManager::Instance) ActivityManager::Instance->Init();
    if (TimelineManager::Instance) TimelineManager::Instance->Init();
}

void GameManager::IncreasePlayerScale() {
    if (Player) Player->transform().setLocalScale({2.0f, 2.0f, 2.0f});
}

void GameManager::IncreaseTeacherScale() {
    if (Teacher) Teacher->transform().setLocalScale({1.5f, 1.5f, 1.5f});
}

// Raises the unlock counter only when the newest unlocked activity is finished, so replaying an
// earlier one changes nothing. In mode 0, activity 3 with counter 3 gives 4, while activity 2
// leaves it at 3. The counter stops at 9, since 8 is the last value that is raised.
void GameManager::UnlockStep() {
    if (ModeValue() == 0) {
        int unlocked = PlayerPrefs::GetInt("UnlockedLevel", 0);
        if (ActivityValue() == unlocked && unlocked <= 8) PlayerPrefs::SetInt("UnlockedLevel", unlocked + 1);
    }
    if (ModeValue() == 1) {
        int unlocked = PlayerPrefs::GetInt("UnlockedLevel2", 0);
        // Mode 1 activities are numbered from 10 but their counter starts at 0, hence the offset:
        // activity 14 matches counter 4 and raises it to 5.
        if (ActivityValue() == unlocked + 10 && unlocked <= 8)
            PlayerPrefs::SetInt("UnlockedLevel2", unlocked + 1);
    }
}

void GameManager::ActivityComplete() {
    // The timer object is switched off before the sequence's one-second wait, not after it, so
    // that a countdown on it cannot run out in between and fail a won activity.
    if (instance && instance->TimerControl) instance->TimerControl->SetActive(false);
    hp::log::Info("LIne1");
    StartSequence(WinSequence());
    GoogleAnalytics::LogScreenGuarded("LevelComplete" + std::to_string(ActivityValue()));
}

hp::Sequence GameManager::WinSequence() {
    hp::log::Info("LIne2");
    co_await hp::WaitSeconds(1.0f);
    hp::log::Info("LIne3");
    show(winPanel, true);
    hp::log::Info("ActivityPref{}", ActivityValue());
    // Unlocking happens here, while "Activity" still holds the index just won; Next raises that
    // index later.
    UnlockStep();
    play(Winlevlsound);
    play(BoyLaugLevelWin);
    show(PlayerControlCanves, false);
    show(pausePanel, false);
    show(skipPanel, false);
    show(LossPanel, false);
    show(MapBeldamTech, false);
    // Slowed last, after the wait and the panel changes. The scale is tiny but not zero: an hour
    // of real time moves the game by about 0.036 seconds.
    Time::setTimeScale(0.00001f);
}

void GameManager::ActivityFail() {
    StartSequence(FailSequence());
}

// The three-second wait leaves the game running at its current speed before the loss panel
// appears. The win panel is hidden here just as the win sequence hides the loss panel, so the
// sequence that finishes last decides which one is seen.
hp::Sequence GameManager::FailSequence() {
    co_await hp::WaitSeconds(3.0f);
    show(LossPanel, true);
    show(PlayerControlCanves, false);
    show(pausePanel, false);
    show(skipPanel, false);
    show(winPanel, false);
    Time::setTimeScale(0.00001f);
    GoogleAnalytics::LogScreenGuarded("LevelFail" + std::to_string(ActivityValue()));
}

void GameManager::PausePanelShow_pauseButton() {
    // At this scale a minute of real time counts as 0.006 seconds, so a countdown driven by
    // deltaTime practically stands still.
    Time::setTimeScale(0.0001f);
    show(pausePanel, true);
}

void GameManager::Resume() {
    Time::setTimeScale(1.0f);
    show(pausePanel, false);
}

void GameManager::InfoPanelShow() {
    show(infoPanel, true);
}

// Sets the scale to 1 instead of bringing back an earlier value, so closing this panel also ends a
// slowdown begun by the pause. DonotSkipLevel does the same.
void GameManager::InfoButtonCod() {
    show(infoPanel, false);
    Time::setTimeScale(1.0f);
}

void GameManager::SkipPanelShow_SkipButton() {
    show(skipPanel, true);
}

void GameManager::DonotSkipLevel() {
    Time::setTimeScale(1.0f);
    show(skipPanel, false);
}

void GameManager::ckpnlshow() {
    show(chkpnl, true);
}

void GameManager::SoundBtnClick() {
    play(BtnClickSound);
}

// Unloads the scene and loads it again, so the new GameManager reads "Activity" and "ModePref"
// from the store. Anything the next run should see must be written before this call.
void GameManager::ReloadGamePlay() {
    if (!SceneLoader::instance) {
        hp::log::Error("GameManager: no scene loader is running; the gameplay scene is not reloaded");
        return;
    }
    SceneLoader::instance->UnloadScene("GamePlay");
    SceneLoader::instance->LoadScene("GamePlay");
}

void GameManager::Restart() {
    show(LoadingPanel, true);
    Time::setTimeScale(1.0f);
    ReloadGamePlay();
}

// Moves to the following activity, or to mode selection after the last one. Mode 0 covers 0 to 9:
// 8 becomes 9, and 9 leaves. Mode 1 covers 10 to 19: 18 becomes 19, and 19 leaves. In a mode other
// than 0 and 1 no scene change is started.
void GameManager::Next() {
    show(LoadingPanel, true);
    Time::setTimeScale(1.0f);
    if (ModeValue() == 0) {
        if (ActivityValue() > 8) {
            StartSequence(LeaveToModeSelection());
        } else {
            PlayerPrefs::SetInt("Activity", ActivityValue() + 1);
            ReloadGamePlay();
        }
    }
    if (ModeValue() == 1) {
        if (ActivityValue() > 18) {
            StartSequence(LeaveToModeSelection());
        } else {
            PlayerPrefs::SetInt("Activity", ActivityValue() + 1);
            ReloadGamePlay();
        }
    }
}

hp::Sequence GameManager::LeaveToModeSelection() {
    co_await hp::WaitSeconds(1.0f);
    hp::SceneManager::LoadSceneAsync("ModSelection", hp::LoadSceneMode::Single);
}

void GameManager::SkipLevel() {
    Time::setTimeScale(1.0f);
    show(skipPanel, false);
    // Must come before Next, which raises "Activity". With activity and counter both at 4, this
    // order gives 5 and 5; the other way round, 5 would be compared with 4 and nothing would
    // unlock.
    UnlockStep();
    Next();
    GuardedCall("ads", [] { AddsCalling::Show_Rewarded_Ads(); });
    GoogleAnalytics::LogScreenGuarded("SkipLevel" + std::to_string(ActivityValue()));
}

void GameManager::MainMenu() {
    Time::setTimeScale(1.0f);
    show(LoadingPanel, true);
    hp::SceneManager::LoadSceneAsync("MainMenu", hp::LoadSceneMode::Single);
}

// Changes position and rotation only, so the larger scale given in mode 1 is kept.
void GameManager::SetPlayerPositionAndRotation(hp::Transform& dummyPosition) {
    if (!Player) return;
    Player->transform().SetPositionAndRotation(dummyPosition.position(), dummyPosition.rotation());
}

void GameManager::ActivateCurrentRoom() {
    if (roomsActivator) roomsActivator->ActivateCurrentRoom();
}

// The strings are the names under which reflection knows the members, so renaming a member in C++
// need not change them. Case matters: infoBtn and infobtn are two separate fields, as are pausBtn
// and pausbtn.
HP_REFLECT(GameManager)
    .staticField("instance", &GameManager::instance)
    .field("winPanel", &GameManager::winPanel)
    .field("skipPanel", &GameManager::skipPanel)
    .field("LossPanel", &GameManager::LossPanel)
    .field("pausePanel", &GameManager::pausePanel)
    .field("skipBtn", &GameManager::skipBtn)
    .field("pausBtn", &GameManager::pausBtn)
    .field("infoBtn", &GameManager::infoBtn)
    .field("infoPanel", &GameManager::infoPanel)
    .field("chkpnl", &GameManager::chkpnl)
    .field("infobtn", &GameManager::infobtn)
    .field("pausbtn", &GameManager::pausbtn)
    .field("ActionBtn", &GameManager::ActionBtn)
    .field("Player", &GameManager::Player)
    .field("Teacher", &GameManager::Teacher)
    .field("TimerControl", &GameManager::TimerControl)
    .field("PlayerControlCanves", &GameManager::PlayerControlCanves)
    .field("GlowerkinPositions", &GameManager::GlowerkinPositions)
    .field("LoadingPanel", &GameManager::LoadingPanel)
    .field("BtnClickSound", &GameManager::BtnClickSound)
    .field("Winlevlsound", &GameManager::Winlevlsound)
    .field("BoyLaugLevelWin", &GameManager::BoyLaugLevelWin)
    .field("MapBeldamTech", &GameManager::MapBeldamTech)
    .field("School", &GameManager::School)
    .field("House", &GameManager::House)
    .op("ActivityFail", &GameManager::ActivityFail)
    .op("ActivityComplete", &GameManager::ActivityComplete)
    .op("Resume", &GameManager::Resume)
    .op("Restart", &GameManager::Restart)
    .op("Next", &GameManager::Next)
    .op("SkipLevel", &GameManager::SkipLevel)
    .op("DonotSkipLevel", &GameManager::DonotSkipLevel)
    .op("MainMenu", &GameManager::MainMenu)
    .op("InfoPanelShow", &GameManager::InfoPanelShow)
    .op("InfoButtonCod", &GameManager::InfoButtonCod)
    .op("SkipPanelShow_SkipButton", &GameManager::SkipPanelShow_SkipButton)
    .op("PausePanelShow_pauseButton", &GameManager::PausePanelShow_pauseButton)
    .op("ckpnlshow", &GameManager::ckpnlshow)
    .op("SoundBtnClick", &GameManager::SoundBtnClick)
    .op("SetPlayerPositionAndRotation", &GameManager::SetPlayerPositionAndRotation)
    .op("ActivateCurrentRoom", &GameManager::ActivateCurrentRoom)
    .op("IncreasePlayerScale", &GameManager::IncreasePlayerScale)
    .op("IncreaseTeacherScale", &GameManager::IncreaseTeacherScale)
    .op("Init", &GameManager::Init);
