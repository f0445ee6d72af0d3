/*
 * Keeps a value within a range and mirrors it in the anchors of the fill and handle. Setters and
 * pointer input end in set(), which clamps, stores, redraws and then notifies. OnEnable writes the
 * value directly instead, so it raises no event.
 */
#include "platform/ui/Slider.h"

#include <cmath>

#include "platform/core/GameObject.h"

namespace hp {

float Slider::clampValue(float v) const {
    float c = Mathf::Clamp(v, minValue_, maxValue_);
    if (maxValue_ < minValue_) c = minValue_;
    if (wholeNumbers_) c = std::nearbyint(c);  // halves go to the even neighbour
    return c;
}

float Slider::normalizedValue() const {
    float range = maxValue_ - minValue_;
    // Written as a negation so that a NaN range also gives 0, along with empty and inverted ones.
    if (!(range > 0.0f)) return 0.0f;
    return Mathf::Clamp01((value_ - minValue_) / range);
}

void Slider::set(float v, bool notify) {
    // NaN never compares equal to value_, so it has to be stopped before the comparison below.
    if (std::isnan(v)) return;
    float c = clampValue(v);
    if (c == value_) {
        // The visuals can be stale although the value is the same: value 5 in 0..10 sits at 0.5,
        // but raising the maximum to 20 moves it to 0.25.
        updateVisuals();
        return;
    }
    value_ = c;
    updateVisuals();
    // The value and visuals are already final here, so a listener that reads the slider sees the
    // new state, and one that sets the same value again causes no further event.
    if (notify) onValueChanged.Invoke(value_);
}

void Slider::setValue(float v) {
    set(v, true);
}

void Slider::SetValueWithoutNotify(float v) {
    set(v, false);
}

void Slider::setNormalizedValue(float t) {
    if (std::isnan(t)) return;
    set(minValue_ + Mathf::Clamp01(t) * (maxValue_ - minValue_), true);
}

void Slider::setMinValue(float v) {
    if (std::isnan(v) || v == minValue_) return;
    minValue_ = v;
    set(value_, true);
}

void Slider::setMaxValue(float v) {
    if (std::isnan(v) || v == maxValue_) return;
    maxValue_ = v;
    set(value_, true);
}

void Slider::setWholeNumbers(bool v) {
    if (v == wholeNumbers_) return;
    wholeNumbers_ = v;
    set(value_, true);
}

void Slider::OnEnable() {
    // Scene data is stored as written; bring it into range without an event.
    if (std::isnan(value_)) value_ = minValue_;
    value_ = clampValue(value_);
    updateVisuals();
}

void Slider::updateVisuals() {
    float t = normalizedValue();
    bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    int axis =
        (direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft) ? 0 : 1;
    if (RectTransform* fill = fillRect.get()) {
        // The fill spans the whole cross axis. Along the slider's axis, t = 0.25 gives anchors
        // 0..0.25, or 0.75..1 when reversed.
        Vector2 amin(0.0f), amax(1.0f);
        if (reverse)
            amin[axis] = 1.0f - t;
        else
            amax[axis] = t;
        fill->anchorMin = amin;
        fill->anchorMax = amax;
    }
    if (RectTransform* handle = handleRect.get()) {
        Vector2 amin(0.0f), amax(1.0f);
        // Equal min and max anchors pin the handle to a point on this axis instead of stretching
        // it.
        amin[axis] = amax[axis] = reverse ? 1.0f - t : t;
        handle->anchorMin = amin;
        handle->anchorMax = amax;
    }
}

void Slider::setFromPointer(const Vector2& screenPos) {
    Rect r = RectTransform::frameOf(gameObject()).screenRect();
    int axis =
        (direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft) ? 0 : 1;
    float len = r.size()[axis];
    if (!(len > 0.0f)) return;
    // On a slider spanning 100..300, a pointer at 150 gives 0.25, or 0.75 after the flip for a
    // reversed direction. Positions beyond the ends are clamped by setNormalizedValue.
    float t = (screenPos[axis] - r.min()[axis]) / len;
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1.0f - t;
    setNormalizedValue(t);
}

bool Slider::OnPointerDown(const Vector2& screenPos) {
    if (!IsInteractable()) return false;
    setFromPointer(screenPos);
    return true;
}

bool Slider::OnBeginDrag(const Vector2& /*screenPos*/) {
    // The value is not touched here, because the UI system follows an accepted drag with an OnDrag
    // call at once.
    return IsInteractable();
}

void Slider::OnDrag(const Vector2& screenPos, const Vector2& /*delta*/) {
    // Checked on every move, so a slider made non-interactable during a drag stops following the
    // pointer.
    if (IsInteractable()) setFromPointer(screenPos);
}

}  // namespace hp
