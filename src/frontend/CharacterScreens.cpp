/*
 * Drives the character shop, the cash screen and the template preview. In the shop, each step goes
 * through Browse, which redraws the whole screen from the shown index, the balance and the "car"
 * keys; Buy and the delayed reward then change that stored state and refresh only what depends on
 * it. Balance, ownership and selection live in the player preferences, so they pass between
 * screens without direct links. The template selector works separately: a button finds a template
 * by its label, the manager instantiates it as a preview, and creation copies that preview before
 * changing scene.
 */
#include "frontend/CharacterScreens.h"

#include <algorithm>
#include <cctype>

#include "monetisation/Guard.h"
#include "platform/app/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "session/Controls.h"
#include "session/PlayerPrefsManager.h"
#include "session/SceneLoader.h"

using hp::PlayerPrefs;

namespace {

// Takes a reference to anything that has SetActive. An unset reference is skipped, so a scene may
// leave optional parts out.
template <class R>
void show(const R& o, bool v) {
    if (o) o->SetActive(v);
}
// A button is a component, so its owning object is switched instead. Being a plain function, this
// overload wins over the template above for button references.
void show(const hp::Ref<hp::Button>& b, bool v) {
    if (b) b->gameObject().SetActive(v);
}

// A missing key counts as not bought. Character 0 gets no special treatment here, so callers that
// need it to be free must test the index themselves, as Browse and giveReward do.
bool owned(int i) {
    return PlayerPrefs::GetInt("car" + std::to_string(i), 0) == 1;
}

// Returns null after logging, and callers then skip both the load and the unload, which leaves the
// current screen in place.
SceneLoader* loader(const char* who) {
    if (!SceneLoader::instance) hp::log::Error("{}: no scene loader is running", who);
    return SceneLoader::instance.get();
}

}  // namespace

// ---- CharacterSelection ----

void CharacterSelection::Awake() {
    if (SceneLoader::instance && SceneLoader::instance->Loading)
        SceneLoader::instance->Loading->SetActive(false);
    chIndex = 0;
    for (auto& c : characters) show(c, false);
    if (!characters.empty()) show(characters[0], true);
    show(back, false);
    if (lockImg) lockImg->setEnabled(false);
    show(PricePnl, false);
    if (Cash) Cash->text = std::to_string(PlayerPrefsManager::CashPref());
    show(buyBtn, false);
    // Opening the screen selects character 0 again, whatever was chosen earlier; browsing to an
    // owned character or buying one changes it.
    PlayerPrefsManager::setCharacterPref(0);
}

// INT32_MAX marks a missing price. Browse displays it as 0, and Buy returns on it before touching
// the balance.
int CharacterSelection::priceOf(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= prices.size()) {
        hp::log::Error("CharacterSelection: no price for character {}", i);
        return INT32_MAX;
    }
    return prices[static_cast<size_t>(i)];
}

// Redraws in layers, where later steps override earlier ones: first the state of a locked
// character, then ownership, then the ends of the list, and last the free character 0. Moving a
// block changes which rule wins. A step off the list is refused before anything changes: with 3
// characters and index 2, +1 gives 3 and the screen stays as it is.
void CharacterSelection::Browse(int step) {
    int target = chIndex + step;
    if (target < 0 || static_cast<size_t>(target) >= characters.size()) {
        hp::log::Info("CharacterSelection: no character {}", target);
        return;
    }
    // The old character must be hidden while chIndex still points at it; after the assignment
    // below its index would be lost.
    show(characters[static_cast<size_t>(chIndex)], false);
    if (lockImg) lockImg->setEnabled(true);
    chIndex = target;
    if (camera_Movment_) camera_Movment_->ViewChanger(chIndex);
    // Decided by the balance alone at this point: 300 cash against a price of 250 shows the
    // button. The owned branch and the character 0 block hide it again where there is nothing to
    // buy.
    show(buyBtn, PlayerPrefsManager::CashPref() >= priceOf(chIndex));
    if (Price) Price->text = std::to_string(priceOf(chIndex) == INT32_MAX ? 0 : priceOf(chIndex));
    if (owned(chIndex)) {
        show(PricePnl, false);
        show(PlayBtn, true);
        show(buyBtn, false);
        if (lockImg) lockImg->setEnabled(false);
        // Only an owned character becomes the stored selection. Browsing past a locked one leaves
        // the last owned choice in force.
        PlayerPrefsManager::setCharacterPref(chIndex);
    } else {
        show(PlayBtn, false);
        show(PricePnl, true);
    }
    // Both arrows are switched on first and then taken away at the ends, so leaving the first or
    // last character brings the missing arrow back.
    show(next, true);
    show(back, true);
    show(characters[static_cast<size_t>(chIndex)], true);
    if (static_cast<size_t>(chIndex) + 1 == characters.size()) show(next, false);
    if (chIndex == 0) {  // character 0 is free whatever its key holds
        show(PricePnl, false);
        if (lockImg) lockImg->setEnabled(false);
        show(back, false);
        show(buyBtn, false);
        show(PlayBtn, true);
        PlayerPrefsManager::setCharacterPref(0);
    }
}

void CharacterSelection::Next() {
    Browse(+1);
}

void CharacterSelection::Back() {
    Browse(-1);
}

void CharacterSelection::Buy() {
    show(PlayBtn, true);
    show(PricePnl, false);
    show(buyBtn, false);
    if (lockImg) lockImg->setEnabled(false);
    int price = priceOf(chIndex);
    if (price == INT32_MAX) return;  // no price: nothing to buy
    int balance = hp::Mathf::SaturatingSub(PlayerPrefsManager::CashPref(), price);
    PlayerPrefsManager::setCashPref(balance);
    PlayerPrefsManager::setCharacterPref(chIndex);
    // This is the key that owned() reads, so the next visit to this character takes the owned
    // branch in Browse.
    PlayerPrefs::SetInt("car" + std::to_string(chIndex), 1);
    if (Cash) Cash->text = std::to_string(balance);
}

void CharacterSelection::MoreCash() {
    GuardedCall("cash reward", [this] { StartSequence(giveReward(200)); });
}

// The balance is read after the wait, not when the reward was requested, so a purchase made in
// between is kept: 500 cash, 300 spent during the second, then +200 gives 400.
hp::Sequence CharacterSelection::giveReward(int amount) {
    co_await hp::WaitSeconds(1.0f);
    PlayerPrefsManager::setCashPref(hp::Mathf::SaturatingAdd(PlayerPrefsManager::CashPref(), amount));
    if (Cash) Cash->text = std::to_string(PlayerPrefsManager::CashPref());
    // Uses the character shown when the wait ends, which may differ from the one shown when the
    // reward was requested.
    show(buyBtn, PlayerPrefsManager::CashPref() >= priceOf(chIndex) && !(chIndex == 0 || owned(chIndex)));
}

// The choice was already stored by Browse or Buy, so only scenes change here.
void CharacterSelection::Play() {
    if (SceneLoader* l = loader("CharacterSelection")) {
        l->LoadScene("ModeSelection");
        l->UnloadScene("Character_Selector");
    }
}

void CharacterSelection::BackLevel() {
    if (SceneLoader* l = loader("CharacterSelection")) {
        l->LoadScene("Main_Menu");
        l->UnloadScene("Character_Selector");
    }
}

// ---- More ----

void More::Start() {
    if (tx) tx->text = std::to_string(PlayerPrefsManager::CashPref());
}

void More::MoreCash() {
    GuardedCall("cash reward", [this] { StartSequence(giveReward()); });
}

// Adds to the balance as it stands after the wait, so cash spent or earned meanwhile is not
// overwritten.
hp::Sequence More::giveReward() {
    co_await hp::WaitSeconds(0.5f);
    PlayerPrefsManager::setCashPref(hp::Mathf::SaturatingAdd(PlayerPrefsManager::CashPref(), 20));
    if (tx) tx->text = std::to_string(PlayerPrefsManager::CashPref());
}

void More::back() {
    if (SceneLoader* l = loader("More")) {
        l->UnloadScene("ModeSelection");
        l->LoadScene("Character_Selector");
    }
}

// ---- CharacterManager ----

namespace CharacterSelector::Scripts {

// The base Awake calls Init before it tests persist, so setting the flag here keeps the object
// across scene changes even when the scene file leaves it false.
void CharacterManager::Init() {
    setPersist(true);
    SingletonBase::Init();
}

// Without a spawn point no preview appears at start. A later explicit call still creates one, at
// the origin.
void CharacterManager::Start() {
    if (SpawnPoint) SetCurrentCharacterType(_currentIndex);
}

// The index and the template are checked before the old preview is destroyed, so a bad request
// leaves the current preview standing.
void CharacterManager::SetCurrentCharacterType(int index) {
    if (index < 0 || static_cast<size_t>(index) >= Characters.size() ||
        !Characters[static_cast<size_t>(index)]) {
        hp::log::Error("CharacterManager: no character template {}", index);
        return;
    }
    if (_currentCharacterType) hp::Destroy(&_currentCharacterType->gameObject());
    hp::Vector3 at = SpawnPoint ? SpawnPoint->transform().position() : hp::Vector3(0.0f);
    hp::GameObject& copy = hp::Instantiate(Characters[static_cast<size_t>(index)]->gameObject(), at,
                                           hp::Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
    // The reference must point at the component on the copy, not on the template, because the next
    // switch destroys the object that owns it.
    _currentCharacterType = copy.GetComponent<CharacterInfo>();
    _currentIndex = index;
}

// Lowercases both sides and stops at the first match, then hands over to the index overload, which
// does the replacing. With templates "Mage" and "MAGE", asking for "mage" picks the first.
void CharacterManager::SetCurrentCharacterType(const std::string& name) {
    auto lower = [](std::string s) {
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF, which a plain char can hold for non-ASCII bytes.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::string wanted = lower(name);
    for (size_t i = 0; i < Characters.size(); ++i) {
        if (Characters[i] && lower(Characters[i]->CharacterType) == wanted) {
            SetCurrentCharacterType(static_cast<int>(i));
            return;
        }
    }
}

// Copies the current preview, so a character type must have been previewed first; otherwise it
// logs and no scene is loaded.
void CharacterManager::CreateCurrentCharacter(const std::string& name) {
    if (!_currentCharacterType) {
        hp::log::Error("CharacterManager: no character is previewed");
        return;
    }
    hp::Vector3 at = SpawnPoint ? SpawnPoint->transform().position() : hp::Vector3(0.0f);
    hp::GameObject& copy =
        hp::Instantiate(_currentCharacterType->gameObject(), at, hp::Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
    copy.SetActive(false);
    CharacterInfo* info = copy.GetComponent<CharacterInfo>();
    if (info) info->Name = name;
    _currentCharacter = info;
    // Must come before the load: Single mode replaces the current scene, and the copy would go
    // with it.
    hp::DontDestroyOnLoad(copy);
    hp::SceneManager::LoadScene(1, hp::LoadSceneMode::Single);
}

CharacterInfo* CharacterManager::GetCurrentCharacter() {
    return _currentCharacter.get();
}

}  // namespace CharacterSelector::Scripts

// ---- BtnCharacterSelect ----

void BtnCharacterSelect::SwitchCharacter() {
    // The visible label doubles as the lookup key, so changing the button's text also changes
    // which CharacterType it asks for.
    hp::Transform* label = transform().Find("Text");
    hp::Text* text = label ? label->gameObject().GetComponent<hp::Text>() : nullptr;
    if (!text) {
        hp::log::Error("BtnCharacterSelect: no label \"Text\" under {}", gameObject().name());
        return;
    }
    if (auto* m = CharacterSelector::Scripts::CharacterManager::Instance())
        m->SetCurrentCharacterType(text->text);
}

void BtnCharacterSelect::CreateCharacter() {
    if (!CharacterName) return;
    if (auto* m = CharacterSelector::Scripts::CharacterManager::Instance())
        m->CreateCurrentCharacter(CharacterName->text());
}

// ---- reflection ----

HP_REFLECT(CharacterSelection)
    .field("characters", &CharacterSelection::characters)
    .field("Cash", &CharacterSelection::Cash)
    .field("Price", &CharacterSelection::Price)
    .field("prices", &CharacterSelection::prices)
    .field("lockImg", &CharacterSelection::lockImg)
    .field("buyBtn", &CharacterSelection::buyBtn)
    .field("PlayBtn", &CharacterSelection::PlayBtn)
    .field("MoreCahBtn", &CharacterSelection::MoreCahBtn)
    .field("back", &CharacterSelection::back)
    .field("next", &CharacterSelection::next)
    .field("PricePnl", &CharacterSelection::PricePnl)
    .field("chIndex", &CharacterSelection::chIndex)
    .field("camera_Movment_", &CharacterSelection::camera_Movment_)
    .op("Next", &CharacterSelection::Next)
    .op("Back", &CharacterSelection::Back)
    .op("Buy", &CharacterSelection::Buy)
    .op("MoreCash", &CharacterSelection::MoreCash)
    .op("Play", &CharacterSelection::Play)
    .op("BackLevel", &CharacterSelection::BackLevel);

HP_REFLECT(More).field("tx", &More::tx).op("MoreCash", &More::MoreCash).op("back", &More::back);

using CharacterSelector::Scripts::CharacterManager;
// Both SetCurrentCharacterType overloads are registered under one name; the casts tell the
// compiler which member each entry means.
HP_REFLECT_NAMED(CharacterManager, "CharacterManager")
    .staticField("instance", &CharacterManager::instance)
    .field("persist", &CharacterManager::persist)
    .field("Characters", &CharacterManager::Characters)
    .field("SpawnPoint", &CharacterManager::SpawnPoint)
    .field("_currentIndex", &CharacterManager::_currentIndex)
    .field("_currentCharacterType", &CharacterManager::_currentCharacterType)
    .field("_currentCharacter", &CharacterManager::_currentCharacter)
    .op("SetCurrentCharacterType",
        static_cast<void (CharacterManager::*)(int)>(&CharacterManager::SetCurrentCharacterType))
    .op("SetCurrentCharacterType", static_cast<void (CharacterManager::*)(const std::string&)>(
                                       &CharacterManager::SetCurrentCharacterType))
    .op("CreateCurrentCharacter", &CharacterManager::CreateCurrentCharacter)
    .op("GetCurrentCharacter", &CharacterManager::GetCurrentCharacter)
    .op("Init", &CharacterManager::Init);

HP_REFLECT(BtnCharacterSelect)
    .field("CharacterName", &BtnCharacterSelect::CharacterName)
    .op("SwitchCharacter", &BtnCharacterSelect::SwitchCharacter)
    .op("CreateCharacter", &BtnCharacterSelect::CreateCharacter);
