#pragma once
// Reading scene and template files (JSON) into objects through the reflection registry.
//
// Scene file:    {"objects": [OBJECT, ...]}
// Template file: {"kind": "template", "object": OBJECT}
// OBJECT:        {"id": "stable id", "name": "...", "tag": "...", "layer": "Default" | 8,
//                 "active": true, "position": [x,y,z], "rotation": [x,y,z] (Euler degrees),
//                 "scale": [x,y,z], "components": [COMPONENT, ...], "children": [OBJECT, ...]}
//                or an instance of a template: {"template": "path", "id": ..., then any of name, tag,
//                layer, active, position, rotation, scale, and "components" whose entries change the
//                first component of that type on the copy (or add one)}.
// COMPONENT:     {"type": "TypeName", "enabled": true, "fieldName": VALUE, ...}
// VALUE:         by the field's type: numbers, booleans, strings, [x,y,z] vectors, [r,g,b,a] or
//                "#rrggbb[aa]" colours, enumerator names, objects for records, arrays for lists;
//                references {"ref": "id", "path": "Child/Sub", "component": "Type"} or null;
//                a template {"template": "path"}; event lists
//                [{"target": "id", "path": ..., "component": "Type", "op": "Name", "arg": VALUE}].
// An unknown type, field, op or reference fails the load with a message naming the file, the object
// and the field; the objects created so far are removed again.

#include <string>
#include <vector>

#include <functional>
#include <nlohmann/json_fwd.hpp>

#include "platform/core/Object.h"

namespace hp {

class Engine;
class GameObject;
class TypeInfo;
class Component;

struct LoadResult {
    bool ok = false;
    std::vector<std::string> errors;
    std::vector<GameObject*> roots;
};

/// Reads a scene file into the scene `sceneHandle`, running Awake/OnEnable when done.
LoadResult loadSceneFile(Engine& e, const std::string& file, int sceneHandle);
/// Reads a template file into asset objects (no hooks); the result has one root.
LoadResult loadTemplateFile(Engine& e, const std::string& file);
/// Reads only the look of a scene file into the scene `sceneHandle`: its objects with their transforms
/// and their drawn parts (renderers, terrains, text meshes); every other component, and every object
/// that is an instance of a template, is left out, so nothing of the scene's behaviour runs (no
/// scripts, colliders, cameras or sounds). Errors as for loadSceneFile.
LoadResult loadSceneVisuals(Engine& e, const std::string& file, int sceneHandle);
/// Checks a scene or template file without keeping anything (used by the validator).
LoadResult validateFile(Engine& e, const std::string& file);

/// Copies a hierarchy (Instantiate): new objects in `sceneHandle` (asset objects when `asset`),
/// serialized fields copied, references inside the hierarchy redirected to the copies. Hooks are
/// not run; `created` receives every new object, parents first.
GameObject& cloneHierarchy(Engine& e, const GameObject& src, int sceneHandle, bool asset,
                           std::vector<GameObject*>& created);

/// Calls fn on every object reference stored in the value at p (records, lists, event lists included).
void visitRefs(const TypeInfo& t, void* p, const std::function<void(ObjectId&)>& fn);

}  // namespace hp
