#include "platform/scene/TextMesh.h"

#include "platform/core/Reflect.h"

namespace hp {

HP_ENUM(TextAlignment)
    .value("Left", TextAlignment::Left)
    .value("Center", TextAlignment::Center)
    .value("Right", TextAlignment::Right);

HP_REFLECT(TextMesh)
    .field("text", &TextMesh::text)
    .field("characterSize", &TextMesh::characterSize)
    .field("offsetZ", &TextMesh::offsetZ)
    .field("lineSpacing", &TextMesh::lineSpacing)
    .field("anchor", &TextMesh::anchor)
    .field("alignment", &TextMesh::alignment)
    .field("tabSize", &TextMesh::tabSize)
    .field("fontSize", &TextMesh::fontSize)
    .field("color", &TextMesh::color)
    .field("richText", &TextMesh::richText);

}  // namespace hp
