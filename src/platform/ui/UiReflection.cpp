// Reflection of the interface widgets under their engine-model names, so scene files, event lists and
// scripts reach them (`MyTimer.timerText.text`, `Button.interactable`, `Image.fillAmount`).

#include "platform/core/Reflect.h"
#include "platform/ui/AccessorField.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/GUI.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UI.h"

namespace hp {

// The widgets befriend this so their stored values can be registered as fields.
struct UiReflection {
    // A static member of this struct rather than a free function, because the widgets grant
    // friendship to the struct: only code inside it can name stored members such as Slider::value_
    // or Toggle::isOn_.
    static bool registerAll();
};

// Works down from plain records and enums to the components that use them, and ends with the
// static facades. The quoted strings are what scene files and scripts look up, so a C++ member may
// be renamed freely as long as its string stays the same.
bool UiReflection::registerAll() {
    // The four stored numbers go out raw, without the derived edges. A rectangle with x 10 and
    // width -4 therefore shows exactly those values here, while xMin() gives 6 and xMax() gives
    // 10.
    HP_REFLECT(Rect)
        .field("x", &Rect::x)
        .field("y", &Rect::y)
        .field("width", &Rect::width)
        .field("height", &Rect::height);
    HP_REFLECT(RectOffset)
        .field("left", &RectOffset::left)
        .field("right", &RectOffset::right)
        .field("top", &RectOffset::top)
        .field("bottom", &RectOffset::bottom);
    // path and size are independent fields: writing a new path leaves the previous size in place,
    // so whoever swaps the picture this way has to set size too.
    HP_REFLECT(Sprite)
        .field("path", &Sprite::path)
        .field("size", &Sprite::size)
        .field("pivot", &Sprite::pivot);
    // These colours are factors, not final colours. With a multiplier of 1, a pressedColor red of
    // 0.7843137 on a graphic whose red is 0.5 draws at about 0.39.
    HP_REFLECT(ColorBlock)
        .field("normalColor", &ColorBlock::normalColor)
        .field("highlightedColor", &ColorBlock::highlightedColor)
        .field("pressedColor", &ColorBlock::pressedColor)
        .field("disabledColor", &ColorBlock::disabledColor)
        .field("colorMultiplier", &ColorBlock::colorMultiplier);

    // Shared by Text::alignment and the layout groups' childAlignment, so changing a name here
    // affects labels and layouts alike.
    HP_ENUM(TextAnchor)
        .value("UpperLeft", TextAnchor::UpperLeft)
        .value("UpperCenter", TextAnchor::UpperCenter)
        .value("UpperRight", TextAnchor::UpperRight)
        .value("MiddleLeft", TextAnchor::MiddleLeft)
        .value("MiddleCenter", TextAnchor::MiddleCenter)
        .value("MiddleRight", TextAnchor::MiddleRight)
        .value("LowerLeft", TextAnchor::LowerLeft)
        .value("LowerCenter", TextAnchor::LowerCenter)
        .value("LowerRight", TextAnchor::LowerRight);
    // fillAmount matters only for Filled; draw items of the other types carry a fill of 1.
    HP_ENUM(ImageType)
        .value("Simple", ImageType::Simple)
        .value("Sliced", ImageType::Sliced)
        .value("Tiled", ImageType::Tiled)
        .value("Filled", ImageType::Filled);
    // The method is known by name, but the matching Image::fillOrigin is registered as a plain
    // field rather than through an enum of its own.
    HP_ENUM(FillMethod)
        .value("Horizontal", FillMethod::Horizontal)
        .value("Vertical", FillMethod::Vertical)
        .value("Radial90", FillMethod::Radial90)
        .value("Radial180", FillMethod::Radial180)
        .value("Radial360", FillMethod::Radial360);
    HP_ENUM(CanvasScaleMode)
        .value("ConstantPixelSize", CanvasScaleMode::ConstantPixelSize)
        .value("ScaleWithScreenSize", CanvasScaleMode::ScaleWithScreenSize);
    HP_ENUM(SliderDirection)
        .value("LeftToRight", SliderDirection::LeftToRight)
        .value("RightToLeft", SliderDirection::RightToLeft)
        .value("BottomToTop", SliderDirection::BottomToTop)
        .value("TopToBottom", SliderDirection::TopToBottom);
    HP_ENUM(MovementType)
        .value("Unrestricted", MovementType::Unrestricted)
        .value("Elastic", MovementType::Elastic)
        .value("Clamped", MovementType::Clamped);
    HP_ENUM(FitMode)
        .value("Unconstrained", FitMode::Unconstrained)
        .value("MinSize", FitMode::MinSize)
        .value("PreferredSize", FitMode::PreferredSize);

    // Anchors, pivot, position and sizeDelta are stored and go out as fields. size has only a
    // getter because it is read from the computed rect(), and the two offsets go through their
    // setters because they are not stored fields here.
    HP_REFLECT(RectTransform)
        .field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta)
        .property("size", [](RectTransform& r) { return r.rect().size(); })
        .property(
            "offsetMin", [](RectTransform& r) { return r.offsetMin(); },
            [](RectTransform& r, Vector2 v) { r.setOffsetMin(v); })
        .property(
            "offsetMax", [](RectTransform& r) { return r.offsetMax(); },
            [](RectTransform& r, Vector2 v) { r.setOffsetMax(v); });

    // isRootCanvas is asked of the canvas on each read and has no setter, so a script can test it
    // but not force it.
    HP_REFLECT(Canvas)
        .field("sortingOrder", &Canvas::sortingOrder)
        .field("scaleMode", &Canvas::scaleMode)
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("scaleFactor", &Canvas::scaleFactor)
        .property("isRootCanvas", [](Canvas& c) { return c.isRootCanvas(); });

    // The three switches are plain data. alpha is left out of this chain because its member is not
    // public and its writes have to pass through setAlpha.
    HP_REFLECT(CanvasGroup)
        .field("interactable", &CanvasGroup::interactable)
        .field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
    // Pairs the stored alpha_ with its accessors. Registering the member as an ordinary field
    // would let a write go round setAlpha and whatever it does.
    accessorField<CanvasGroup>(
        "alpha", &CanvasGroup::alpha_, [](CanvasGroup& g) { return g.alpha(); },
        [](CanvasGroup& g, float v) { g.setAlpha(v); });

    // Registered ahead of Text and Image, which name it as their base and so do not repeat color
    // and raycastTarget.
    HP_REFLECT(Graphic).field("color", &Graphic::color).field("raycastTarget", &Graphic::raycastTarget);
    // The two preferred sizes are calls on the label with no setter; a layout that needs another
    // size gets it from a LayoutElement, not from here.
    HP_REFLECT(Text)
        .base<Graphic>()
        .field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .field("lineSpacing", &Text::lineSpacing)
        .field("font", &Text::font)
        .property("preferredWidth", [](Text& t) { return t.preferredWidth(); })
        .property("preferredHeight", [](Text& t) { return t.preferredHeight(); });
    // One member, Image::type, is reachable under two names: the field "imageType" for stored data
    // and the property "type" for scripts. Both write the same variable, so they cannot disagree.
    HP_REFLECT(Image)
        .base<Graphic>()
        .field("sprite", &Image::sprite)
        .field("imageType", &Image::type)  // "type" names the component in scene files
        .property(
            "type", [](Image& i) { return i.type; }, [](Image& i, ImageType t) { i.type = t; })
        .field("fillMethod", &Image::fillMethod)
        .field("fillOrigin", &Image::fillOrigin)
        .field("fillClockwise", &Image::fillClockwise)
        .field("preserveAspect", &Image::preserveAspect);
    accessorField<Image>(
        "fillAmount", &Image::fillAmount_, [](Image& i) { return i.fillAmount(); },
        [](Image& i, float v) { i.setFillAmount(v); });

    // interactable is only the widget's own switch. A CanvasGroup above may still make the widget
    // refuse a click, so a script that wants to know whether input is accepted should call
    // IsInteractable instead of reading the field.
    HP_REFLECT(Selectable)
        .field("interactable", &Selectable::interactable)
        .field("targetGraphic", &Selectable::targetGraphic)
        .field("colors", &Selectable::colors)
        .op("IsInteractable", &Selectable::IsInteractable);
    // Press lets a script work a button through its object, with no screen position, unlike
    // UI::clickAt, which goes through the hit test.
    HP_REFLECT(Button).base<Selectable>().field("onClick", &Button::onClick).op("Press", &Button::Press);
    // graphic is a separate reference from the targetGraphic inherited from Selectable; setting
    // one does not set the other.
    HP_REFLECT(Toggle)
        .base<Selectable>()
        .field("graphic", &Toggle::graphic)
        .field("onValueChanged", &Toggle::onValueChanged);
    // Writes go through setIsOn, so a script changes the toggle by the same route as C++ callers.
    accessorField<Toggle>(
        "isOn", &Toggle::isOn_, [](Toggle& t) { return t.isOn(); }, [](Toggle& t, bool v) { t.setIsOn(v); });

    // normalizedValue is a property because no stored member stands behind it here; the number
    // that is kept is value_, registered below with its limits.
    HP_REFLECT(Slider)
        .base<Selectable>()
        .field("direction", &Slider::direction)
        .field("fillRect", &Slider::fillRect)
        .field("handleRect", &Slider::handleRect)
        .field("onValueChanged", &Slider::onValueChanged)
        .property(
            "normalizedValue", [](Slider& s) { return s.normalizedValue(); },
            [](Slider& s, float v) { s.setNormalizedValue(v); });
    accessorField<Slider>(
        "minValue", &Slider::minValue_, [](Slider& s) { return s.minValue(); },
        [](Slider& s, float v) { s.setMinValue(v); });
    accessorField<Slider>(
        "maxValue", &Slider::maxValue_, [](Slider& s) { return s.maxValue(); },
        [](Slider& s, float v) { s.setMaxValue(v); });
    accessorField<Slider>(
        "wholeNumbers", &Slider::wholeNumbers_, [](Slider& s) { return s.wholeNumbers(); },
        [](Slider& s, bool v) { s.setWholeNumbers(v); });
    // Of the slider's numbers, this is the one that depends on the others: minValue, maxValue and
    // wholeNumbers describe which values make sense, which is why all four use setters and not
    // bare fields.
    accessorField<Slider>(
        "value", &Slider::value_, [](Slider& s) { return s.value(); },
        [](Slider& s, float v) { s.setValue(v); });

    // isFocused can only be read. Focus changes through the two operations, since the interface
    // system keeps a single focused field for the whole engine.
    HP_REFLECT(InputField)
        .base<Selectable>()
        .field("textComponent", &InputField::textComponent)
        .field("placeholder", &InputField::placeholder)
        .field("onValueChanged", &InputField::onValueChanged)
        .field("onEndEdit", &InputField::onEndEdit)
        .property("isFocused", [](InputField& f) { return f.isFocused(); })
        .op("ActivateInputField", &InputField::ActivateInputField)
        .op("DeactivateInputField", &InputField::DeactivateInputField);
    // This is the field's own string. It differs from Text::text on the label in textComponent,
    // which is a plain field and can be written without setText running.
    accessorField<InputField>(
        "text", &InputField::text_, [](InputField& f) { return f.text(); },
        [](InputField& f, std::string v) { f.setText(v); });
    accessorField<InputField>(
        "characterLimit", &InputField::characterLimit_, [](InputField& f) { return f.characterLimit(); },
        [](InputField& f, int v) { f.setCharacterLimit(v); });

    // The scroll positions have no stored member registered and go through accessors in both
    // directions. normalizedPosition hands over both axes in one call; the other two move a single
    // axis.
    HP_REFLECT(ScrollRect)
        .field("content", &ScrollRect::content)
        .field("viewport", &ScrollRect::viewport)
        .field("horizontal", &ScrollRect::horizontal)
        .field("vertical", &ScrollRect::vertical)
        .field("movementType", &ScrollRect::movementType)
        .field("onValueChanged", &ScrollRect::onValueChanged)
        .property(
            "horizontalNormalizedPosition", [](ScrollRect& s) { return s.horizontalNormalizedPosition(); },
            [](ScrollRect& s, float v) { s.setHorizontalNormalizedPosition(v); })
        .property(
            "verticalNormalizedPosition", [](ScrollRect& s) { return s.verticalNormalizedPosition(); },
            [](ScrollRect& s, float v) { s.setVerticalNormalizedPosition(v); })
        .property(
            "normalizedPosition", [](ScrollRect& s) { return s.normalizedPosition(); },
            [](ScrollRect& s, Vector2 v) { s.setNormalizedPosition(v); });
    // There is nothing to configure: the type is registered so that data can name it, and its
    // presence on an object is what clips the graphics below.
    HP_REFLECT(RectMask2D);

    // Plain fields, so a write changes the number and nothing else. Its effect shows when layout
    // next runs, after LateUpdate or on UI::rebuildLayouts.
    HP_REFLECT(LayoutElement)
        .field("ignoreLayout", &LayoutElement::ignoreLayout)
        .field("minWidth", &LayoutElement::minWidth)
        .field("minHeight", &LayoutElement::minHeight)
        .field("preferredWidth", &LayoutElement::preferredWidth)
        .field("preferredHeight", &LayoutElement::preferredHeight)
        .field("flexibleWidth", &LayoutElement::flexibleWidth)
        .field("flexibleHeight", &LayoutElement::flexibleHeight);
    // The shared settings are registered once on this base, so a field added here reaches both
    // concrete groups below.
    HP_REFLECT(HorizontalOrVerticalLayoutGroup)
        .field("padding", &HorizontalOrVerticalLayoutGroup::padding)
        .field("spacing", &HorizontalOrVerticalLayoutGroup::spacing)
        .field("childAlignment", &HorizontalOrVerticalLayoutGroup::childAlignment)
        .field("childControlWidth", &HorizontalOrVerticalLayoutGroup::childControlWidth)
        .field("childControlHeight", &HorizontalOrVerticalLayoutGroup::childControlHeight)
        .field("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::childForceExpandWidth)
        .field("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::childForceExpandHeight);
    HP_REFLECT(VerticalLayoutGroup).base<HorizontalOrVerticalLayoutGroup>();
    HP_REFLECT(HorizontalLayoutGroup).base<HorizontalOrVerticalLayoutGroup>();
    // Each axis has its own mode, so a label can keep a fixed width while its height follows the
    // preferred size.
    HP_REFLECT(ContentSizeFitter)
        .field("horizontalFit", &ContentSizeFitter::horizontalFit)
        .field("verticalFit", &ContentSizeFitter::verticalFit);

    // Script access to the pointer and the immediate-mode buttons: `call UI::clickAt((640, 360))`,
    // `call GUI::pressNext("Show_Ads")`.
    HP_REFLECT(UI)
        .staticOp(
            "clickAt", +[](Vector2 p) { return UI::clickAt(p).clicked; })
        .staticOp("rebuildLayouts", &UI::rebuildLayouts);
    // pressNext is passed as it stands. clickAt above needs a lambda to cut UiClickResult down to
    // its clicked flag, so a script gets false both for a miss and for a widget that refuses.
    HP_REFLECT(GUI).staticOp("pressNext", &GUI::pressNext);
    return true;
}

// The initializer is the whole point: it runs the registration during static initialization. Order
// between source files is not fixed, so another file's static initializer must not count on these
// types. In a static library the linker must be made to keep this object file, or the registration
// never happens.
[[maybe_unused]] static const bool g_uiReflected = UiReflection::registerAll();

}  // namespace hp
