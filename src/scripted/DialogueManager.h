#pragma once
// The dialogue and objective panels of the gameplay scene. Opening and closing is only ever the
// boolean "Open" of a panel's animation controller (the panel's own animations do the sliding), so
// whichever operation writes it last wins. Objectives are typed into the dialogue label letter by
// letter while the panel opens, stays open 4 s and closes.

#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"

namespace hp {
class Animator;
class GameObject;
class Text;
}  // namespace hp

class DialogueManager : public hp::Behaviour {
public:
    /// The last manager created.
    static hp::Ref<DialogueManager> instance;

    hp::Ref<hp::Text> Dialogue;             ///< the label of the dialogue panel
    std::string Sentence;                   ///< scene data; not used by the operations
    hp::Ref<hp::GameObject> DialoguePanel;  ///< carries the animation controller with "Open"
    hp::Ref<hp::GameObject> InfoBtn;        ///< scene reference; not used by the operations
    /// DialoguePanel's animation controller, taken when the manager is created (not authored).
    hp::Ref<hp::Animator> DialogueAnimator;
    hp::Ref<hp::Animator> chdilogpnl;  ///< the second panel's animation controller
    hp::Ref<hp::GameObject> pnl, btn;  ///< scene references; not used by the operations

    /// Types `Objectives` into Dialogue (one character every 0.04 scaled seconds) and, at the same
    /// time, opens the panel for 4 s.
    void ShowObjectives(const std::string& Objectives);
    /// Toggles the dialogue panel's "Open".
    void ShowInfoPanel();
    /// Sets the dialogue panel's "Open" to b.
    void ShowInfoPanel(bool b);
    /// Opens the dialogue panel, closes it t scaled seconds later.
    void ShowInfoPanel(float t);
    /// Opens the dialogue panel for kDialoguePanelSeconds.
    void ShowDialoguePanel();
    /// Cancels every running open-wait-close (not the typing), then closes the dialogue panel.
    void StopDialog();
    /// Toggles the second panel's "Open".
    void Showchpnl();

    /// How long ShowDialoguePanel keeps the panel open: as long as an objective stays, scaled seconds.
    static constexpr float kDialoguePanelSeconds = 4.0f;

    void Awake() override;

private:
    void SetOpen(bool open);
    hp::Sequence TypeSentence(std::string text);
    hp::Sequence OpenWaitClose(float t);
    std::vector<hp::SequenceHandle> openWaitClose_;  // running open-wait-close sequences
};
