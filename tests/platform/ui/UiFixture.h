#pragma once
// A headless engine with helpers that build small interfaces in code. The screen is 1280x720 and a
// canvas made here has the default reference resolution, so one canvas unit is one screen pixel and
// an element placed at Rect(x, y, w, h) covers exactly those screen pixels (bottom-left origin).

#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UI.h"
#include "support/EngineFixture.h"

namespace hp::test {

class UiFixture : public EngineFixture {
protected:
    Canvas& makeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
        GameObject& o = GameObject::Create(name);
        o.AddComponent<RectTransform>();
        Canvas& c = o.AddComponent<Canvas>();
        c.sortingOrder = sortingOrder;
        return c;
    }
    /// An element whose lower-left corner is at (r.x, r.y) of its parent's rectangle, r.width x r.height.
    GameObject& element(const std::string& name, Transform& parent, const Rect& r) {
        GameObject& o = GameObject::Create(name);
        o.transform().SetParent(&parent, false);
        auto& rt = o.AddComponent<RectTransform>();
        rt.anchorMin = rt.anchorMax = rt.pivot = Vector2(0.0f);
        rt.anchoredPosition = {r.x, r.y};
        rt.sizeDelta = {r.width, r.height};
        return o;
    }
    GameObject& element(const std::string& name, Component& parent, const Rect& r) {
        return element(name, parent.transform(), r);
    }
    GameObject& element(const std::string& name, GameObject& parent, const Rect& r) {
        return element(name, parent.transform(), r);
    }
    /// An element with an Image (the button's target graphic) and a Button.
    template <class Parent>
    Button& button(const std::string& name, Parent& parent, const Rect& r) {
        GameObject& o = element(name, parent, r);
        Image& img = o.AddComponent<Image>();
        Button& b = o.AddComponent<Button>();
        b.targetGraphic = &img;
        return b;
    }
    /// Counts clicks of a button through a listener.
    static void countClicks(Button& b, int& counter) {
        b.onClick.AddListener([&counter] { ++counter; });
    }
    /// A press and a release of mouse button 0 at `down` / `up`, through the engine's input, one frame each.
    void mouseClick(const Vector2& down, const Vector2& up) {
        engine().input().pointerMoved(down);
        engine().input().pointerButton(0, true);
        frames(1);
        engine().input().pointerMoved(up);
        engine().input().pointerButton(0, false);
        frames(1);
    }
};

}  // namespace hp::test
