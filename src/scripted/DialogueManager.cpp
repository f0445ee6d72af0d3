/*
 * Drives the dialogue panel through its animator's "Open" flag and types objectives into its
 * label. The timed operations start an OpenWaitClose sequence and keep its handle in
 * openWaitClose_, through which StopDialog cancels the closes still to come. Awake has to run
 * first, since it fetches the animator that SetOpen writes to.
 */
#include "scripted/DialogueManager.h"

#include <algorithm>

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Text.h"

hp::Ref<DialogueManager> DialogueManager::instance;

namespace {
// Bytes of the UTF-8 character starting at text[i] (a stray byte counts as one character), so the
// typing never shows half a letter.
size_t characterLength(const std::string& text, size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: 0xC0 to 0xDF starts two bytes, 0xE0 to 0xEF three, anything
    // higher four. So 0xC3 0xA9 gives n = 2.
    size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // Keeps a character cut off at the end of the text from being read past it. The caller
    // guarantees i < size, so n stays at least 1 and the typing loop advances.
    n = std::min(n, text.size() - i);
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return k;
    return n;
}
}  // namespace

void DialogueManager::Awake() {
    instance = this;
    DialogueAnimator = DialoguePanel ? DialoguePanel->GetComponent<hp::Animator>() : nullptr;
}

void DialogueManager::SetOpen(bool open) {
    if (DialogueAnimator) DialogueAnimator->SetBool("Open", open);
}

void DialogueManager::ShowObjectives(const std::string& Objectives) {
    StartSequence(TypeSentence(Objectives));
    openWaitClose_.push_back(StartSequence(OpenWaitClose(4.0f)));
}

void DialogueManager::ShowInfoPanel() {
    if (DialogueAnimator) SetOpen(!DialogueAnimator->GetBool("Open"));
}

void DialogueManager::ShowInfoPanel(bool b) {
    SetOpen(b);
}

void DialogueManager::ShowInfoPanel(float t) {
    openWaitClose_.push_back(StartSequence(OpenWaitClose(t)));
}

void DialogueManager::ShowDialoguePanel() {
    openWaitClose_.push_back(StartSequence(OpenWaitClose(kDialoguePanelSeconds)));
}

void DialogueManager::StopDialog() {
    // Cancel before closing: a sequence left waiting would write false again later and shut a
    // panel reopened in the meantime.
    for (auto& h : openWaitClose_) StopSequence(h);
    openWaitClose_.clear();
    SetOpen(false);
}

void DialogueManager::Showchpnl() {
    if (chdilogpnl) chdilogpnl->SetBool("Open", !chdilogpnl->GetBool("Open"));
}

// The text is taken by value because the coroutine outlives the call that started it; a reference
// to the caller's string could dangle after the first wait.
hp::Sequence DialogueManager::TypeSentence(std::string text) {
    if (Dialogue) Dialogue->text.clear();
    for (size_t i = 0; i < text.size();) {
        size_t n = characterLength(text, i);
        if (Dialogue) Dialogue->text += text.substr(i, n);
        i += n;
        // At 0.04 s a character, at most about 100 characters appear in the 4 s that
        // ShowObjectives keeps the panel open.
        co_await hp::WaitSeconds(0.04f);
    }
    // Whatever else wrote to the label during the waits, it ends up holding exactly this text.
    if (Dialogue) Dialogue->text = text;
    co_await hp::NextFrame();
}

hp::Sequence DialogueManager::OpenWaitClose(float t) {
    // Finished handles are dropped here, so the list holds only the running ones and a few just ended.
    std::erase_if(openWaitClose_, [](const hp::SequenceHandle& h) { return !h.running(); });
    SetOpen(true);
    co_await hp::WaitSeconds(t);
    SetOpen(false);
}

HP_REFLECT(DialogueManager)
    .staticField("instance", &DialogueManager::instance)
    .field("Dialogue", &DialogueManager::Dialogue)
    .field("Sentence", &DialogueManager::Sentence)
    .field("DialoguePanel", &DialogueManager::DialoguePanel)
    .field("InfoBtn", &DialogueManager::InfoBtn)
    .field("DialogueAnimator", &DialogueManager::DialogueAnimator)
    .field("chdilogpnl", &DialogueManager::chdilogpnl)
    .field("pnl", &DialogueManager::pnl)
    .field("btn", &DialogueManager::btn)
    .op("ShowObjectives", &DialogueManager::ShowObjectives)
    .op("ShowInfoPanel", static_cast<void (DialogueManager::*)()>(&DialogueManager::ShowInfoPanel))
    // Told apart by the argument: true/false reaches the first, a number of seconds the second.
    .op("ShowInfoPanel", static_cast<void (DialogueManager::*)(bool)>(&DialogueManager::ShowInfoPanel))
    .op("ShowInfoPanel", static_cast<void (DialogueManager::*)(float)>(&DialogueManager::ShowInfoPanel))
    .op("ShowDialoguePanel", &DialogueManager::ShowDialoguePanel)
    .op("StopDialog", &DialogueManager::StopDialog)
    .op("Showchpnl", &DialogueManager::Showchpnl);
