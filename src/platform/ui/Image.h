#pragma once
// Image: a sprite (or a plain coloured rectangle when it has none) stretched over its rectangle.
// A Filled image shows only the part given by fillAmount (0..1) along its fill method. Scene files
// write the image type as "imageType" (the key "type" names the component); scripts read either.

#include "platform/ui/Graphic.h"

namespace hp {

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

class Image final : public Graphic {
public:
    Sprite sprite;  ///< empty = plain rectangle
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;         ///< edge or corner the fill starts from (per method)
    bool fillClockwise = true;  ///< radial fills only
    bool preserveAspect = false;

    /// Shown part of a Filled image, 0..1 (stored for other types too).
    float fillAmount() const { return fillAmount_; }
    /// Sets the shown part, clamped to 0..1 (NaN counts as 0).
    void setFillAmount(float value);

    /// The sprite's size in pixels as canvas units; no opinion without a sprite.
    float preferredSize(int axis) const override;

private:
    friend struct UiReflection;
    float fillAmount_ = 1.0f;
};

}  // namespace hp
