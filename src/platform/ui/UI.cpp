/*
 * Turns mouse, touch and key input into calls on widgets, and turns the canvases into a flat draw
 * list. Input is dispatched before the update; layouts are rebuilt after the late update, where
 * the gui pass that gui() later closes is also opened. Drawing and hit testing share one
 * depth-first node list: drawing reads it forwards and hit testing backwards, so what is drawn
 * last is hit first. Canvases, focus and pointer targets are kept as ids and resolved at each use,
 * because the objects may be gone by then.
 */
#include "platform/ui/UI.h"

#include <algorithm>
#include <unordered_map>

#include "platform/app/Application.h"
#include "platform/core/Clickable.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace hp {

HP_ENGINE_SYSTEM(UISystem, 500);

// State of one pointer from its press to its release or cancellation. The three ids can name
// different things: pressing a label inside a button in a scroll view makes the label pressHit,
// the button clickTarget and, once the pointer has moved far enough, the ScrollRect dragHandler.
struct UISystem::Pointer {
    int id = 0;
    Vector2 pressPos{0.0f}, lastPos{0.0f};
    ObjectId pressHit;     // GameObject under the press
    ObjectId clickTarget;  // Clickable component the press went to (none once cancelled)
    ObjectId dragHandler;  // PointerHandler component following the pointer
    // Limits the search for a drag handler to one per press, even when no handler accepts.
    bool dragTried = false;
};

// Snapshot of one active object during a canvas walk. The frame, clip and group already include
// what the parents contribute, and clip has meaning only while clipped is true. It holds a raw
// object pointer, so a list of nodes must not be kept beyond the pass that built it.
struct UISystem::Node {
    GameObject* object = nullptr;
    RectFrame frame;
    Rect screen;
    bool clipped = false;
    Rect clip;
    CanvasGroupState group;
};

namespace {

uint64_t key(ObjectId id) {
    // The index fills the upper 32 bits and the generation the lower ones, so index 2 with
    // generation 3 gives 0x200000003. The same index with another generation is a different key.
    return (static_cast<uint64_t>(id.index) << 32) | id.generation;
}

// Climbs from `o` to the root and returns the first active, enabled component that implements I,
// taking components in their order on each object. It returns the Component so that callers can
// read its id. A null `o` yields null.
template <class I>
Component* nearestEnabled(GameObject* o) {
    for (Transform* t = o ? &o->transform() : nullptr; t; t = t->parent()) {
        GameObject& g = t->gameObject();
        for (size_t i = 0; i < g.componentCount(); ++i) {
            Component& c = g.componentAt(i);
            if (c.isActiveAndEnabled() && dynamic_cast<I*>(&c)) return &c;
        }
    }
    return nullptr;
}

template <class T>
T* resolveAs(ObjectId id) {
    // Gives null both for an id that no longer resolves and for an object of another type, so
    // callers need one check only.
    return dynamic_cast<T*>(Object::resolve(id));
}

Vector2 toGui(const Vector2& screen) {
    // Flips the vertical axis: on a screen 600 high, y = 100 becomes 500.
    return {screen.x, static_cast<float>(Screen::height()) - screen.y};
}

}  // namespace

UISystem::UISystem(Engine& engine) : engine_(engine) {}
// Defined here because pointers_ owns its entries through unique_ptr, and Pointer is a complete
// type only in this source file.
UISystem::~UISystem() = default;

UISystem* UISystem::current() {
    Engine* e = Engine::tryCurrent();
    return e ? e->system<UISystem>() : nullptr;
}

// ---- frame hooks ----

void UISystem::beforeUpdate() {
    dispatchInput();
}

void UISystem::afterLateUpdate() {
    rebuildLayouts();
    gui_.beginPass();
}

void UISystem::gui() {
    gui_.endPass();
}

void UISystem::dispatchInput() {
    InputState& in = engine_.input();
    Vector2 mouse = in.mousePosition();
    // The mouse uses pointer id -1, and touches use their finger id.
    if (in.mouseButtonDown(0))
        pointerDown(-1, mouse);
    else if (in.mouseButton(0))
        pointerMove(-1, mouse);
    // Not part of the chain above, so a press and release within the same frame still run as
    // pointerDown followed by pointerUp.
    if (in.mouseButtonUp(0)) pointerUp(-1, mouse);
    for (int i = 0; i < in.touchCount(); ++i) {
        Touch t = in.touch(i);
        switch (t.phase) {
            case TouchPhase::Began:
                pointerDown(t.fingerId, t.position);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                pointerMove(t.fingerId, t.position);
                break;
            case TouchPhase::Ended:
                pointerUp(t.fingerId, t.position);
                break;
            case TouchPhase::Canceled:
                pointerCancel(t.fingerId);
                break;
        }
    }
    // Keys are handled after the pointers, so a press that moves the focus in this frame also
    // decides which field gets them.
    if (InputField* f = focusedField()) {
        if (in.keyDown(KeyCode::Backspace)) f->Backspace();
        if (in.keyDown(KeyCode::Return)) f->DeactivateInputField();
    }
}

// ---- canvases and nodes ----

void UISystem::canvasEnabled(Canvas& c) {
    // Adds each id once, so enabling a canvas repeatedly does not make it draw twice.
    if (std::find(canvases_.begin(), canvases_.end(), c.id()) == canvases_.end()) canvases_.push_back(c.id());
}

std::vector<Canvas*> UISystem::rootCanvases() {
    std::vector<Canvas*> out;
    std::vector<ObjectId> kept;
    for (ObjectId id : canvases_) {
        auto* c = resolveAs<Canvas>(id);
        if (!c) continue;
        // Only ids that no longer resolve are dropped. Disabled and nested canvases stay
        // registered and are merely left out of the result.
        kept.push_back(id);
        if (c->isActiveAndEnabled() && !c->pendingDestroy() && c->isRootCanvas()) out.push_back(c);
    }
    canvases_.swap(kept);
    // Orders from back to front. With equal sortingOrder, the canvas with the higher enable serial
    // comes later and so lies on top.
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->enableSerial() < b->enableSerial();
    });
    return out;
}

std::vector<UISystem::Node> UISystem::collectNodes(Canvas& canvas) {
    std::vector<Node> out;
    // The lambda receives itself as an argument so that it can recurse. Parents are added before
    // their children and siblings in child order, which is the drawing order; an inactive object
    // removes its whole subtree.
    auto visit = [&](auto&& self, GameObject& o, const Node* parent) -> void {
        if (!o.activeInHierarchy()) return;
        Node n;
        n.object = &o;
        n.frame = parent ? RectTransform::childFrame(parent->frame, o) : RectTransform::frameOf(o);
        n.screen = n.frame.screenRect();
        n.group = parent ? CanvasGroup::apply(parent->group, o) : CanvasGroup::combinedFor(o);
        if (parent) {
            n.clipped = parent->clipped;
            n.clip = parent->clip;
        }
        if (auto* m = o.GetComponent<RectMask2D>(); m && m->enabled()) {
            // A mask clips its own object as well as everything below it, and nested masks narrow
            // the area: a clip of 0..100 combined with a mask at 50..150 leaves 50..100.
            n.clip = n.clipped ? n.clip.Intersect(n.screen) : n.screen;
            n.clipped = true;
        }
        out.push_back(n);
        Node copy = n;  // `out` may reallocate while the children are added
        Transform& t = o.transform();
        for (size_t i = 0; i < t.childCount(); ++i) self(self, t.GetChild(i)->gameObject(), &copy);
    };
    visit(visit, canvas.gameObject(), nullptr);
    return out;
}

void UISystem::rebuildLayouts() {
    for (Canvas* c : rootCanvases()) {
        layout::rebuild(c->gameObject());
        // Clamping follows the layout pass because that pass can resize the content and so change
        // which offsets are within bounds.
        for (ScrollRect* s : c->gameObject().GetComponentsInChildren<ScrollRect>())
            if (s->enabled()) s->clampContent();
    }
}

// ---- hit testing ----

GameObject* UISystem::hitTest(const Vector2& screenPos) {
    // Brings positions up to date first, so the test does not use rectangles from before the
    // latest changes.
    rebuildLayouts();
    std::vector<Canvas*> canvases = rootCanvases();
    // Canvases and nodes are both read backwards, so the topmost match is found first.
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
        std::vector<Node> nodes = collectNodes(**c);
        for (auto n = nodes.rbegin(); n != nodes.rend(); ++n) {
            if (!n->group.blocksRaycasts || !n->screen.Contains(screenPos)) continue;
            if (n->clipped && !n->clip.Contains(screenPos)) continue;
            // Only the rectangle and flags count, not alpha: a fully faded graphic still takes the
            // hit unless its group turns blocksRaycasts off.
            for (Graphic* g : n->object->GetComponents<Graphic>())
                if (g->enabled() && g->raycastTarget) return n->object;
        }
    }
    return nullptr;
}

UISystem::Pointer* UISystem::findPointer(int id) {
    for (auto& p : pointers_)
        if (p->id == id) return p.get();
    return nullptr;
}

void UISystem::pointerDown(int id, const Vector2& screenPos) {
    // An entry left under this id is reset and reused, which keeps at most one entry per id.
    Pointer* p = findPointer(id);
    if (!p) {
        pointers_.push_back(std::make_unique<Pointer>());
        p = pointers_.back().get();
    }
    *p = Pointer{};
    p->id = id;
    p->pressPos = p->lastPos = screenPos;
    GameObject* hit = hitTest(screenPos);
    if (hit) p->pressHit = hit->id();
    // The click target is the nearest Clickable at or above the hit object, so pressing a button's
    // label selects the button.
    Component* target = nearestEnabled<Clickable>(hit);
    if (target) p->clickTarget = target->id();
    // Pressing anything other than the focused field ends its focus; pressing the field itself
    // keeps it.
    if (InputField* f = focusedField(); f && f != target) setFocus(nullptr);
    // Offers the press to the handlers from the hit object upwards until one takes it. A handler
    // that returns false, such as a non-interactable slider, passes it on. This does not affect
    // the click target chosen above.
    for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent()) {
        bool taken = false;
        for (size_t i = 0; i < t->gameObject().componentCount() && !taken; ++i) {
            Component& c = t->gameObject().componentAt(i);
            auto* h = dynamic_cast<PointerHandler*>(&c);
            if (h && c.isActiveAndEnabled()) taken = h->OnPointerDown(screenPos);
        }
        if (taken) break;
    }
}

void UISystem::pointerMove(int id, const Vector2& screenPos) {
    Pointer* p = findPointer(id);
    if (!p) return;
    Vector2 delta = screenPos - p->lastPos;
    p->lastPos = screenPos;
    // Once a handler has the drag, moves go to it alone. If it disappears midway, dragTried
    // prevents a search for a replacement.
    if (auto* h = dynamic_cast<PointerHandler*>(Object::resolve(p->dragHandler))) {
        if (delta != Vector2(0.0f)) h->OnDrag(screenPos, delta);
        return;
    }
    // Distance is measured from the press, not from the last move, so slow movement still adds up
    // to a drag.
    if (p->dragTried || glm::length(screenPos - p->pressPos) < kDragThreshold) return;
    p->dragTried = true;
    // The search starts from the object that was pressed, even if the pointer has since left it.
    auto* hit = resolveAs<GameObject>(p->pressHit);
    for (Transform* t = hit ? &hit->transform() : nullptr; t && !p->dragHandler; t = t->parent()) {
        GameObject& g = t->gameObject();
        for (size_t i = 0; i < g.componentCount(); ++i) {
            Component& c = g.componentAt(i);
            auto* h = dynamic_cast<PointerHandler*>(&c);
            if (h && c.isActiveAndEnabled() && h->OnBeginDrag(p->pressPos)) {
                p->dragHandler = c.id();
                // Dragging something else than the pressed widget cancels its click.
                auto* target = resolveAs<Component>(p->clickTarget);
                if (target && &target->gameObject() != &g) p->clickTarget = {};
                // The first delta covers the whole way from the press, so movement below the
                // threshold is not lost: a press at x = 100 that becomes a drag at 112 delivers
                // 12.
                h->OnDrag(screenPos, screenPos - p->pressPos);
                break;
            }
        }
    }
}

UiClickResult UISystem::pointerUp(int id, const Vector2& screenPos) {
    UiClickResult r;
    // Delivers the final movement first, so a release that jumps past the threshold counts as a
    // drag and not as a click.
    pointerMove(id, screenPos);
    Pointer* p = findPointer(id);
    if (!p) {
        r.whyNot = "no press";
        return r;
    }
    // The state is copied and its entry removed before any widget code below runs. Callbacks
    // therefore no longer see the pointer as held, and may change pointers_ without affecting this
    // release.
    Pointer state = *p;
    pointers_.erase(std::find_if(pointers_.begin(), pointers_.end(), [&](auto& q) { return q.get() == p; }));
    gui_.setClick(toGui(state.pressPos), toGui(screenPos));
    // A release that ends a drag never clicks, even when the dragged object is the one that was
    // pressed.
    if (auto* h = dynamic_cast<PointerHandler*>(Object::resolve(state.dragHandler))) {
        h->OnEndDrag(screenPos);
        r.whyNot = "dragged";
        return r;
    }
    GameObject* hit = hitTest(screenPos);
    if (!hit) {
        r.whyNot = "nothing hit";
        return r;
    }
    r.hit = hit->id();
    Component* target = nearestEnabled<Clickable>(hit);
    if (!target) {
        r.whyNot = "nothing clickable";
        return r;
    }
    // A click needs the same Clickable under the press and the release; sliding off a button
    // before letting go cancels it.
    if (!(target->id() == state.clickTarget)) {
        r.whyNot = "pressed elsewhere";
        return r;
    }
    r.target = target->id();
    // The widget can still refuse and put its reason in whyNot; hit and target are filled in
    // either way.
    r.clicked = dynamic_cast<Clickable*>(target)->Click(r.whyNot);
    return r;
}

void UISystem::pointerCancel(int id) {
    Pointer* p = findPointer(id);
    if (!p) return;
    // Same copy-then-remove order as in pointerUp, but no click follows. The handler gets its end
    // of drag at the last known position, since a cancellation brings none.
    Pointer state = *p;
    pointers_.erase(std::find_if(pointers_.begin(), pointers_.end(), [&](auto& q) { return q.get() == p; }));
    if (auto* h = dynamic_cast<PointerHandler*>(Object::resolve(state.dragHandler)))
        h->OnEndDrag(state.lastPos);
}

UiClickResult UISystem::clickAt(const Vector2& screenPos) {
    // Differs from the mouse's -1, so a simulated click does not overwrite a mouse press in
    // progress.
    constexpr int kSyntheticPointer = -2;
    pointerDown(kSyntheticPointer, screenPos);
    return pointerUp(kSyntheticPointer, screenPos);
}

// ---- focus ----

InputField* UISystem::focusedField() const {
    auto* f = resolveAs<InputField>(focused_);
    // focused_ can still name a field that has deactivated itself, so the field's own flag is
    // checked too.
    return f && f->isFocused() ? f : nullptr;
}

void UISystem::setFocus(InputField* field) {
    InputField* previous = focusedField();
    // The new focus is stored before the old field is deactivated, so code run by that
    // deactivation already finds focused_ changed.
    focused_ = field ? field->id() : ObjectId{};
    if (previous && previous != field) previous->DeactivateInputField();
}

// ---- draw list ----

bool UISystem::isHeld(const Selectable& s) const {
    // The pointer's position is not considered: a widget stays held when the pointer slides off
    // it, until release, cancellation or the start of a drag.
    for (const auto& p : pointers_)
        if (p->clickTarget == s.id() && !p->dragHandler) return true;
    return false;
}

std::vector<UiDrawItem> UISystem::collectDrawItems() {
    rebuildLayouts();
    std::vector<UiDrawItem> items;
    for (Canvas* c : rootCanvases()) {
        std::vector<Node> nodes = collectNodes(*c);
        struct WidgetState {
            Color tint;
            UiWidgetRole role = UiWidgetRole::None;
            bool pressed = false, interactable = true;
        };
        // Tints are gathered for the whole canvas before anything is drawn, because a widget's
        // target graphic may come earlier or later in the node list than the widget itself.
        std::unordered_map<uint64_t, WidgetState> tints;
        for (const Node& n : nodes) {
            for (Selectable* s : n.object->GetComponents<Selectable>()) {
                if (!s->enabled()) continue;
                if (!s->targetGraphic) {
                    // A button without a target graphic tints nothing, but its own image is still its
                    // face: it gets the button look, darkened only while held.
                    auto* image = dynamic_cast<Button*>(s) ? n.object->GetComponent<Image>() : nullptr;
                    if (!image) continue;
                    WidgetState w;
                    w.role = UiWidgetRole::Button;
                    w.interactable = s->interactable && n.group.interactable;
                    w.pressed = w.interactable && isHeld(*s);
                    w.tint = w.pressed ? s->colors.pressedColor : Color{1, 1, 1, 1};
                    // try_emplace yields to a tint that is already stored, while the
                    // insert_or_assign below replaces one. An explicit target graphic therefore
                    // wins over this fallback in whichever order the widgets come.
                    tints.try_emplace(key(image->id()), w);
                    continue;
                }
                WidgetState w;
                w.interactable = s->interactable && n.group.interactable;
                w.pressed = w.interactable && isHeld(*s);
                Color t = !w.interactable ? s->colors.disabledColor
                          : w.pressed     ? s->colors.pressedColor
                                          : s->colors.normalColor;
                float m = s->colors.colorMultiplier;
                w.tint = Color{t.r * m, t.g * m, t.b * m, t.a * m};
                if (dynamic_cast<Button*>(s)) w.role = UiWidgetRole::Button;
                tints.insert_or_assign(key(s->targetGraphic.id()), w);
            }
        }
        for (const Node& n : nodes) {
            // Skips just this object when it lies fully outside its clip; its children have nodes
            // of their own and are tested separately.
            if (n.clipped && !n.clip.Overlaps(n.screen)) continue;
            for (Graphic* g : n.object->GetComponents<Graphic>()) {
                if (!g->enabled()) continue;
                UiDrawItem item;
                item.object = n.object->id();
                item.rect = n.screen;
                item.clipped = n.clipped;
                item.clipRect = n.clip;
                item.sortingOrder = c->sortingOrder;
                item.color = g->color;
                if (auto t = tints.find(key(g->id())); t != tints.end()) {
                    item.color = MultiplyColors(item.color, t->second.tint);
                    item.role = t->second.role;
                    item.pressed = t->second.pressed;
                    item.interactable = t->second.interactable;
                }
                // Group alpha is applied on top of the tint: a graphic alpha of 1, a tint of 0.5
                // and a group of 0.5 give 0.25.
                item.color.a *= n.group.alpha;
                if (!(item.color.a > 0.0f)) continue;
                if (auto* text = dynamic_cast<Text*>(g)) {
                    if (text->text.empty()) continue;
                    item.kind = UiDrawKind::Text;
                    item.text = text->text;
                    // Converts canvas units to screen size, so 14 at a scale of 2 becomes 28. The
                    // absolute value keeps the size positive under a mirrored scale.
                    item.fontSize = static_cast<float>(text->fontSize) * std::abs(n.frame.scale.y);
                    item.alignment = text->alignment;
                    item.font = text->font;
                } else if (auto* image = dynamic_cast<Image*>(g)) {
                    item.kind = UiDrawKind::Image;
                    item.sprite = image->sprite.path;
                    item.imageType = image->type;
                    item.fillMethod = image->fillMethod;
                    item.fillOrigin = image->fillOrigin;
                    item.fillClockwise = image->fillClockwise;
                    // Other image types report 1, so a fill amount left over on them has no
                    // effect.
                    item.fillAmount = image->type == ImageType::Filled ? image->fillAmount() : 1.0f;
                } else {
                    continue;  // a graphic kind the draw list does not know
                }
                items.push_back(std::move(item));
            }
        }
    }
    return items;
}

// ---- facade ----

GameObject* UI::hitTest(const Vector2& screenPos) {
    UISystem* ui = UISystem::current();
    return ui ? ui->hitTest(screenPos) : nullptr;
}

UiClickResult UI::clickAt(const Vector2& screenPos) {
    // Without a running UISystem the facade returns an empty result; here whyNot tells that case
    // apart from a click that missed.
    if (UISystem* ui = UISystem::current()) return ui->clickAt(screenPos);
    UiClickResult r;
    r.whyNot = "no interface";
    return r;
}

std::vector<UiDrawItem> UI::collectDrawItems() {
    UISystem* ui = UISystem::current();
    return ui ? ui->collectDrawItems() : std::vector<UiDrawItem>{};
}

void UI::rebuildLayouts() {
    if (UISystem* ui = UISystem::current()) ui->rebuildLayouts();
}

void UI::typeText(const std::string& text) {
    // Text typed while no field has the focus is dropped.
    if (InputField* f = focusedField()) f->AppendText(text);
}

InputField* UI::focusedField() {
    UISystem* ui = UISystem::current();
    return ui ? ui->focusedField() : nullptr;
}

}  // namespace hp
