#pragma once
// The character screen ("Character_Selector"): browse the characters one at a time, buy locked ones
// with cash and continue with an owned one; the cash screen `More`; and the character-template
// selector (`CharacterManager`, `BtnCharacterSelect`).
//
// Ownership: "car<i>" = 1 once character i was bought (character 0 is always owned). The selected
// character goes to "CurrentCharacter". Free cash: CharacterSelection +200 after 1 s, More +20 after
// 0.5 s (scaled time; leaving the screen first cancels the grant). No advertisement is involved.
//
// Scene names of this screen (build settings, see content/build.json): "Character_Selector" holds
// CharacterSelection; "ModeSelection" (added by Play, removed by More.back) is the cash screen `More`,
// whose Continue goes on to mode selection ("ModSelection"); "Main_Menu" (added by BackLevel) forwards to
// "MainMenu"; build index 1, where CreateCurrentCharacter goes, is "MainMenu".
//
// Departures kept small: an index beyond `prices` (a scene error) is logged and never buyable instead
// of read past the table; the free-cash reward offers the buy button only for a character that is not
// owned yet (character 0 and bought ones are never bought again).

#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"

namespace hp {
class Button;
class Image;
class InputField;
class Text;
}  // namespace hp
class camera_movment_object;
class CharacterInfo;

class CharacterSelection : public hp::Behaviour {
public:
    std::vector<hp::Ref<hp::GameObject>> characters;  ///< one shown at a time; index = character number
    hp::Ref<hp::Text> Cash;                           ///< the balance
    hp::Ref<hp::Text> Price;                          ///< price of the shown character
    std::vector<int> prices;                          ///< per character (index 0 never charged)
    hp::Ref<hp::Image> lockImg;                       ///< enabled while the shown character is not owned
    hp::Ref<hp::Button> buyBtn, PlayBtn;
    hp::Ref<hp::Button> MoreCahBtn;  ///< not used by the operations
    hp::Ref<hp::GameObject> back, next;
    hp::Ref<hp::GameObject> PricePnl;
    int chIndex = 0;                                 ///< the shown character
    hp::Ref<camera_movment_object> camera_Movment_;  ///< ViewChanger(i) frames character i

    void Next();
    void Back();
    /// Buys the shown character (the buy button is offered only while the balance covers its price).
    void Buy();
    /// +200 cash 1 s later, then the buy button by the new balance.
    void MoreCash();
    /// Adds "ModeSelection" and removes "Character_Selector" through the scene loader.
    void Play();
    /// Adds "Main_Menu" and removes "Character_Selector" through the scene loader.
    void BackLevel();

    void Awake() override;

private:
    /// The price of character i; an index beyond `prices` is a scene error: logged, and never buyable.
    int priceOf(int i) const;
    void Browse(int step);
    hp::Sequence giveReward(int amount);
};

/// The cash screen.
class More : public hp::Behaviour {
public:
    hp::Ref<hp::Text> tx;  ///< the balance

    /// +20 cash 0.5 s later.
    void MoreCash();
    /// Removes "ModeSelection" and adds "Character_Selector" through the scene loader.
    void back();

    void Start() override;

private:
    hp::Sequence giveReward();
};

/// A self-registering singleton component: the first live instance registers (on creation, or when
/// `Instance()` is first asked and finds one), and Init() runs once then; `persist` keeps the registered
/// object across scene changes. The registration clears when the application quits.
template <class T>
class SingletonBase : public hp::Behaviour {
public:
    static hp::Ref<T> instance;
    bool persist = false;

    static T* Instance() {
        if (!instance) {
            if (T* found = hp::FindObjectOfType<T>()) {
                instance = found;
                found->Init();
            }
        }
        return instance.get();
    }
    bool Persist() const { return persist; }
    virtual void Init() {}

    void Awake() override {
        if (instance) return;  // the newcomer stays, unregistered
        instance = static_cast<T*>(this);
        Init();
        if (persist) hp::DontDestroyOnLoad(gameObject());
    }
    void OnApplicationQuit() override { instance.reset(); }

protected:
    void setPersist(bool value) { persist = value; }
};

template <class T>
hp::Ref<T> SingletonBase<T>::instance;

namespace CharacterSelector::Scripts {

/// Previews one character template at SpawnPoint and creates the chosen one, named by the player; the
/// created character survives scene changes and goes with the player into the scene of build index 1.
class CharacterManager : public SingletonBase<CharacterManager> {
public:
    std::vector<hp::Ref<CharacterInfo>> Characters;  ///< the templates
    hp::Ref<hp::GameObject> SpawnPoint;
    int _currentIndex = 0;
    hp::Ref<CharacterInfo> _currentCharacterType;  ///< the preview
    hp::Ref<CharacterInfo> _currentCharacter;      ///< the created character

    void Init() override;
    /// Replaces the preview by a copy of Characters[index] (an index outside the list is logged).
    void SetCurrentCharacterType(int index);
    /// The first template whose CharacterType equals `name` ignoring case (ASCII); none: no change.
    void SetCurrentCharacterType(const std::string& name);
    /// Copies the preview, hides it, names it, keeps it across scenes and loads build index 1.
    void CreateCurrentCharacter(const std::string& name);
    CharacterInfo* GetCurrentCharacter();

    void Start() override;
};

}  // namespace CharacterSelector::Scripts

/// A button of the template selector.
class BtnCharacterSelect : public hp::Behaviour {
public:
    hp::Ref<hp::InputField> CharacterName;  ///< the name typed by the player

    /// Previews the template named by the label of the child "Text".
    void SwitchCharacter();
    /// Creates the character with the typed name.
    void CreateCharacter();
};
