#pragma once
// TextMesh: a text label placed in the world (engine model: TextMesh). Plain data here: headless runs
// keep it for game code, and a view may draw it above its object.

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/UiTypes.h"

namespace hp {

/// How the lines of a TextMesh are aligned to each other.
enum class TextAlignment { Left, Center, Right };

class TextMesh final : public Component {
public:
    std::string text;                           ///< UTF-8; '\n' breaks lines
    float characterSize = 1.0f;                 ///< world units per em
    float offsetZ = 0.0f;                       ///< depth offset, world units
    float lineSpacing = 1.0f;                   ///< multiple of the normal line height
    TextAnchor anchor = TextAnchor::UpperLeft;  ///< which point of the text sits at the object
    TextAlignment alignment = TextAlignment::Left;
    float tabSize = 4.0f;  ///< tab width in spaces
    int fontSize = 0;      ///< 0 = the font's default
    Color color = Color::white();
    bool richText = true;  ///< markup tags are interpreted
};

}  // namespace hp
