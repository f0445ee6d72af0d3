#pragma once
// Slider: a value between minValue and maxValue, set by code, scripts or the pointer (press or drag
// along the slider's own rectangle). value is always clamped to [minValue, maxValue] (when maxValue <
// minValue it is held at minValue) and rounded to the nearest integer (halves to even) when wholeNumbers is
// set. Every change of the value fires onValueChanged with the new value (authored calls, then listeners);
// setting the same value again fires nothing. Changing minValue, maxValue or wholeNumbers re-clamps
// the value and fires when that changes it. Values read from a scene file are clamped silently when
// the slider is enabled.

#include "platform/core/Object.h"
#include "platform/ui/EventListOf.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace hp {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider final : public Selectable, public PointerHandler {
public:
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<RectTransform> fillRect;    ///< stretched from the start to the value (its anchors are driven)
    Ref<RectTransform> handleRect;  ///< placed at the value (its anchors are driven)
    EventListOf<float> onValueChanged;

    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    bool wholeNumbers() const { return wholeNumbers_; }
    float value() const { return value_; }
    /// (value - minValue) / (maxValue - minValue), or 0 when the range is empty.
    float normalizedValue() const;

    void setMinValue(float v);
    void setMaxValue(float v);
    void setWholeNumbers(bool v);
    /// Sets the value (clamped, rounded); fires onValueChanged when it changes. NaN is ignored.
    void setValue(float v);
    /// Sets minValue + t * (maxValue - minValue), t clamped to 0..1.
    void setNormalizedValue(float t);
    /// Sets the value without firing onValueChanged.
    void SetValueWithoutNotify(float v);

    void OnEnable() override;
    bool OnPointerDown(const Vector2& screenPos) override;
    bool OnBeginDrag(const Vector2& screenPos) override;
    void OnDrag(const Vector2& screenPos, const Vector2& delta) override;

private:
    friend struct UiReflection;
    float clampValue(float v) const;
    void set(float v, bool notify);
    void updateVisuals();
    void setFromPointer(const Vector2& screenPos);

    float minValue_ = 0.0f;
    float maxValue_ = 1.0f;
    bool wholeNumbers_ = false;
    float value_ = 0.0f;
};

}  // namespace hp
