/*
 * Raises the dialogue panel's "Open" flag each time the component is enabled; nothing here lowers
 * it, so closing is left to DialogueManager's operations.
 */
#include "scripted/Dialogue.h"

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "scripted/DialogueManager.h"

void Dialogue::OnEnable() {
    DialogueManager* manager = DialogueManager::instance.get();
    if (!manager || !manager->DialoguePanel) return;
    if (auto* animator = manager->DialoguePanel->GetComponent<hp::Animator>())
        animator->SetBool("Open", true);
}

HP_REFLECT(Dialogue).field("_Dialogue", &Dialogue::Dialogue_);
