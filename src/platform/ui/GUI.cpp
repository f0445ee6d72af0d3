/*
 * Runs immediate-mode controls against per-pass state: each call appends a draw item, and buttons
 * also consume queued clicks and label presses. Those queues must be filled before the buttons
 * run, because endPass() empties both. The static GUI calls forward to the current UI system's
 * context.
 */
#include "platform/ui/GUI.h"

#include <algorithm>

#include "platform/app/Log.h"
#include "platform/ui/UI.h"

namespace hp {

void GuiContext::beginPass() {
    items_.clear();
}

void GuiContext::endPass() {
    clicks_.clear();
    for (const std::string& label : pending_)
        log::Warning("GUI::pressNext: no button '{}' in this frame", label);
    pending_.clear();
}

void GuiContext::setClick(const Vector2& down, const Vector2& up) {
    clicks_.push_back({down, up, false});
}

// A queued label is tried before the pointer, so a button pressed that way leaves any click unused
// for a later button.
bool GuiContext::button(const Rect& rect, const std::string& text) {
    bool pressed = false;
    auto p = std::find(pending_.begin(), pending_.end(), text);
    if (p != pending_.end()) {
        // Removes one entry only; a label queued twice presses two buttons with that caption.
        pending_.erase(p);
        pressed = true;
    }
    for (Click& c : clicks_) {
        if (pressed) break;
        if (!c.used && rect.Contains(c.down) && rect.Contains(c.up)) {
            // Marks the click as taken, so where rectangles overlap the button called first wins.
            c.used = true;
            pressed = true;
        }
    }
    items_.push_back({GuiDrawKind::Button, rect, text, pressed});
    return pressed;
}

void GuiContext::label(const Rect& rect, const std::string& text) {
    items_.push_back({GuiDrawKind::Label, rect, text, false});
}

void GuiContext::box(const Rect& rect, const std::string& text) {
    items_.push_back({GuiDrawKind::Box, rect, text, false});
}

bool GUI::Button(const Rect& position, const std::string& text) {
    UISystem* ui = UISystem::current();
    return ui && ui->guiContext().button(position, text);
}

void GUI::Label(const Rect& position, const std::string& text) {
    if (UISystem* ui = UISystem::current()) ui->guiContext().label(position, text);
}

void GUI::Box(const Rect& position, const std::string& text) {
    if (UISystem* ui = UISystem::current()) ui->guiContext().box(position, text);
}

void GUI::pressNext(const std::string& label) {
    if (UISystem* ui = UISystem::current()) ui->guiContext().pressNext(label);
}

const std::vector<GuiDrawItem>& GUI::drawList() {
    // Gives the returned reference something lasting to point to when there is no UI system.
    static const std::vector<GuiDrawItem> none;
    UISystem* ui = UISystem::current();
    return ui ? ui->guiContext().drawList() : none;
}

}  // namespace hp
