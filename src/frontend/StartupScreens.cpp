/*
 * Runs the opening screens as frame-driven components: the loading displays count up in `Update`
 * and then load a scene, while the menu's buttons switch panels, write preferences or open links.
 * `splashBase` owns the count and hands the moment of completion to `Complete`, which `splash` and
 * `splash1` fill in differently. Delayed work goes through sequences that wait in scaled time, so
 * it depends on the time scale that `MenuManager::Awake` restores. The closing block registers
 * fields and operations by name.
 */
#include "frontend/StartupScreens.h"

#include "monetisation/AddIds.h"
#include "monetisation/GoogleAnalytics.h"
#include "monetisation/Guard.h"
#include "platform/anim/Animation.h"
#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Time.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "session/PlayerPrefsManager.h"

namespace {

// An empty reference is skipped, so a screen may leave a panel unassigned.
void show(const hp::Ref<hp::GameObject>& o, bool v) {
    if (o) o->SetActive(v);
}

// Finds the component on the object itself first and searches its children second, so a label or
// image may sit on the referenced transform or below it. The result is null when the reference is
// empty or nothing matches, and callers test it.
template <class T>
T* on(const hp::Ref<hp::Transform>& t) {
    if (!t) return nullptr;
    if (T* c = t->gameObject().GetComponent<T>()) return c;
    return t->gameObject().GetComponentInChildren<T>(true);
}

}  // namespace

// ---- loading displays ----

void splashBase::Update() {
    // The test uses the amount from before this frame's step. The frame that reaches 100 therefore
    // still counts, and "DONE!" and the load come one frame later. With Speed 25 and a 0.5 s
    // frame, the first step gives 12.5, shown as "12%".
    if (CurrentAmount < 100.0f) {
        CurrentAmount += Speed * hp::Time::deltaTime();
        if (auto* label = on<hp::Text>(TextIndicater))
            label->text = std::to_string(static_cast<int>(CurrentAmount)) + "%";
        if (textLoading) textLoading->gameObject().SetActive(true);
    } else {
        if (textLoading) textLoading->gameObject().SetActive(false);
        if (auto* label = on<hp::Text>(TextIndicater)) label->text = "DONE!";
        Complete();
    }
    if (auto* bar = on<hp::Image>(LoadingBar)) bar->setFillAmount(CurrentAmount / 100.0f);
}

void splash::Complete() {
    const std::string target = SceneName;  // the load may destroy this component before it returns
    hp::SceneManager::LoadScene(target, hp::LoadSceneMode::Single);
}

// Runs when the display is created, before any counting, so the sound accompanies the whole count.
void splash1::Awake() {
    hp::Screen::setSleepTimeout(hp::SleepTimeout::NeverSleep);
    if (SplashSound) SplashSound->Play();
}

void splash1::Complete() {
    loadScen(SceneName);
}

// The choice is written to SceneName, so it replaces whatever was configured there. ModePref 0
// gives "School"; 1 or any other non-zero value gives "House". A null active scene keeps the
// configured name. Because `Complete` passes SceneName by reference, a named argument would change
// along with the field.
void splash1::loadScen(const std::string&) {
    hp::Scene* active = hp::SceneManager::GetActiveScene();
    if (active && active->name() == "ModSelection") {
        if (PlayerPrefsManager::ModePref() != 0) {
            SceneName = "House";
            hp::log::Info("LoadingAdditiveScene+House");
        } else {
            SceneName = "School";
            hp::log::Info("LoadingAdditiveScene+School");
        }
    }
    hp::log::Info("SceneName{}", SceneName);
    const std::string target = SceneName;  // the load may destroy this component before it returns
    hp::SceneManager::LoadScene(target, hp::LoadSceneMode::Single);
}

// ---- load ----

void load::Awake() {
    StartSequence(Later());
}

// The hiding is left to `NOW`, which is also registered as an operation and can therefore run
// before the four seconds are up.
hp::Sequence load::Later() {
    co_await hp::WaitSeconds(4.0f);
    NOW();
}

void load::NOW() {
    gameObject().SetActive(false);
}

// ---- MenuManager ----

void MenuManager::Awake() {
    // A scene left with time stopped would otherwise carry a scale of 0 into the menu, where the
    // scaled wait before `menuanimation` would not elapse.
    hp::Time::setTimeScale(1.0f);
    StartSequence(After(2.0f, &MenuManager::menuanimation));
    GoogleAnalytics::LogScreenGuarded("MainMenu");
}

// Delays one member function without a separate coroutine for each. The operation runs once on
// this same object; `Awake` uses it with 2 s and `loadingbarfunction` with 2.5 s.
hp::Sequence MenuManager::After(float seconds, void (MenuManager::*op)()) {
    co_await hp::WaitSeconds(seconds);
    (this->*op)();
}

// The child count is tested before `GetChild(0)`, so an empty panel simply has no intro. The
// animation component is only enabled here, so it has to be disabled in the scene for the delay to
// show.
void MenuManager::menuanimation() {
    if (!panelmenu || panelmenu->transform().childCount() == 0) return;
    if (auto* anim = panelmenu->transform().GetChild(0)->gameObject().GetComponent<hp::Animation>())
        anim->setEnabled(true);
}

// Loads nothing itself: the display inside the panel starts counting once the panel is active, and
// its completion requests the scene.
void MenuManager::play() {
    show(LoadingPanel, true);
}

void MenuManager::_Option() {
    show(Object, true);
}

void MenuManager::_backbutton() {
    show(Object, false);
}

void MenuManager::setSensitivity() {
    if (SensitivitSlider) hp::PlayerPrefs::SetFloat("Sensitivity", SensitivitSlider->value());
}

// The sum stops at the integer limit instead of wrapping to a negative balance; 250 becomes 350.
// The label reads the preference back, so it shows what was stored rather than a separately
// computed sum.
void MenuManager::MoreCash() {
    PlayerPrefsManager::setCashPref(hp::Mathf::SaturatingAdd(PlayerPrefsManager::CashPref(), 100));
    if (CashText) CashText->text = std::to_string(PlayerPrefsManager::CashPref());
}

void MenuManager::PrivacyPolicy() {
    OpenConfiguredLink("links.privacy_policy", "PrivacyPolicy");
}

void MenuManager::moreGames() {
    OpenConfiguredLink("links.developer_page", "moreGames");
}

void MenuManager::rateUs() {
    hp::Application::OpenURL(AddIds::StoreLink(hp::Application::identifier(), false));
}

// The bar is timed, not tied to real progress: `loadingbarwait` hides it whatever else is
// happening.
void MenuManager::loadingbarfunction() {
    show(loadingbar, true);
    StartSequence(After(2.5f, &MenuManager::loadingbarwait));
}

void MenuManager::loadingbarwait() {
    show(loadingbar, false);
}

void MenuManager::BtnSound() {
    if (BtnClickSound) BtnClickSound->Play();
}

// ---- InternetChecker, GoAwayAtEscapeKey ----

void InternetChecker::Update() {
    // The panel is switched only when its state differs from the network state, which avoids a
    // `SetActive` call every frame. This component must sit on an object other than the panel,
    // since a hidden object gets no `Update` and could not show itself again.
    bool offline = hp::Application::internetReachability() == hp::NetworkReachability::NotReachable;
    if (internetCheckerPanel && internetCheckerPanel->activeSelf() != offline)
        internetCheckerPanel->SetActive(offline);
}

void InternetChecker::ExitGame() {
    hp::Application::Quit();
}

// Hiding its own object also stops this `Update`, so the key has no further effect here until
// something shows the object again.
void GoAwayAtEscapeKey::Update() {
    if (hp::Input::GetKeyUp(hp::KeyCode::Escape)) gameObject().SetActive(false);
}

// ---- reflection ----

HP_REFLECT(splashBase)
    .field("LoadingBar", &splashBase::LoadingBar)
    .field("TextIndicater", &splashBase::TextIndicater)
    .field("textLoading", &splashBase::textLoading)
    .field("CurrentAmount", &splashBase::CurrentAmount)
    .field("Speed", &splashBase::Speed)
    .field("SceneName", &splashBase::SceneName);
// Adds no fields of its own; the base registration supplies the bar, labels, speed and scene name.
HP_REFLECT(splash).base<splashBase>();
HP_REFLECT(splash1)
    .base<splashBase>()
    .field("SplashSound", &splash1::SplashSound)
    .op("loadScen", &splash1::loadScen);
HP_REFLECT(load).op("NOW", &load::NOW);
// The registered names are strings independent of the C++ identifiers, so renaming a member does
// not rename its entry. `After` is left out, being an internal helper.
HP_REFLECT(MenuManager)
    .field("loadingbar", &MenuManager::loadingbar)
    .field("LoadingPanel", &MenuManager::LoadingPanel)
    .field("loading", &MenuManager::loading)
    .field("settingsPanel", &MenuManager::settingsPanel)
    .field("SensitivitSlider", &MenuManager::SensitivitSlider)
    .field("Environment", &MenuManager::Environment)
    .field("sliderBar", &MenuManager::sliderBar)
    .field("CashText", &MenuManager::CashText)
    .field("Object", &MenuManager::Object)
    .field("BtnClickSound", &MenuManager::BtnClickSound)
    .field("panelmenu", &MenuManager::panelmenu)
    .op("menuanimation", &MenuManager::menuanimation)
    .op("play", &MenuManager::play)
    .op("_Option", &MenuManager::_Option)
    .op("_backbutton", &MenuManager::_backbutton)
    .op("setSensitivity", &MenuManager::setSensitivity)
    .op("MoreCash", &MenuManager::MoreCash)
    .op("PrivacyPolicy", &MenuManager::PrivacyPolicy)
    .op("moreGames", &MenuManager::moreGames)
    .op("rateUs", &MenuManager::rateUs)
    .op("loadingbarfunction", &MenuManager::loadingbarfunction)
    .op("loadingbarwait", &MenuManager::loadingbarwait)
    .op("BtnSound", &MenuManager::BtnSound);
HP_REFLECT(InternetChecker)
    .field("internetCheckerPanel", &InternetChecker::internetCheckerPanel)
    .op("ExitGame", &InternetChecker::ExitGame);
HP_REFLECT(GoAwayAtEscapeKey);
