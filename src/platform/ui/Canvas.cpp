/*
 * Computes a canvas's scale and finds root canvases by walking up parent transforms, looking past
 * disabled Canvas components. Each enable takes the next number from one shared counter, then
 * reports to the current UI system if there is one.
 */
#include "platform/ui/Canvas.h"

#include <cmath>

#include "platform/app/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/UI.h"

namespace hp {

namespace {
uint64_t g_enableSerial = 0;
}

float Canvas::effectiveScaleFactor() const {
    float s = scaleFactor;
    if (scaleMode == CanvasScaleMode::ScaleWithScreenSize) {
        float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
        if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
        float lw = std::log2(w / referenceResolution.x);
        float lh = std::log2(h / referenceResolution.y);
        float m = Mathf::Clamp01(matchWidthOrHeight);
        // Blends the ratios as logarithms: a 2560x720 screen against 1280x720 with match 0.5 has
        // lw 1 and lh 0, giving 2^0.5, about 1.41.
        s = std::exp2(lw + (lh - lw) * m);
    }
    return (std::isfinite(s) && s > 0.0f) ? s : 1.0f;
}

bool Canvas::isRootCanvas() const {
    for (Transform* t = transform().parent(); t; t = t->parent()) {
        if (auto* c = t->gameObject().GetComponent<Canvas>(); c && c->enabled()) return false;
    }
    return true;
}

Canvas* Canvas::rootOf(const GameObject& o) {
    Canvas* found = nullptr;
    for (Transform* t = &o.transform(); t; t = t->parent()) {
        // Keeps climbing after a match, so the last one found is the top-most.
        if (auto* c = t->gameObject().GetComponent<Canvas>(); c && c->enabled()) found = c;
    }
    return found;
}

void Canvas::OnEnable() {
    enableSerial_ = ++g_enableSerial;
    if (UISystem* ui = UISystem::current()) ui->canvasEnabled(*this);
}

}  // namespace hp
