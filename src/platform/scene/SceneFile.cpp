/*
 * Builds objects from JSON scene and template files and copies object trees, both driven by the
 * reflection tables. Reading takes two passes: Reader creates objects and writes plain values
 * while it notes ids, references and event calls, then resolveDeferred fills those in once the ids
 * of the file are known, so an entry may refer to an object further down. Copying also takes two
 * passes, objects first and field values second. Hooks are held during both, and objects that are
 * not assets go to activateCreated only when complete. A read that records an error discards what
 * it created.
 */
#include "platform/scene/SceneFile.h"

#include <fmt/format.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/EventList.h"
#include "platform/core/JsonText.h"
#include "platform/core/Layers.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"

namespace hp {

using json = nlohmann::json;

// ---------------------------------------------------------------------------------------------------
// Reference walking and copying

void visitRefs(const TypeInfo& t, void* p, const std::function<void(ObjectId&)>& fn) {
    // Kinds that cannot contain a reference end in the default branch. fn receives each id by
    // reference and may replace it.
    switch (t.kind) {
        case TypeKind::Ref: {
            ObjectId id = t.refGet(p);
            ObjectId before = id;
            fn(id);
            // Written back only when fn changed the id, so a visit that merely looks leaves the
            // field untouched.
            if (!(id == before)) t.refSet(p, id);
            break;
        }
        case TypeKind::Record:
            // Goes from the type itself up through its bases. p moves along with toBase, because a
            // base part may lie at another address than the whole object and each level's fields
            // are addressed from its own part.
            for (const TypeInfo* rt = &t; rt; rt = rt->base) {
                for (auto& f : rt->fields)
                    if (f.serialized()) visitRefs(*f.type, f.address(p), fn);
                if (rt->base) p = rt->toBase(p);
            }
            break;
        case TypeKind::List: {
            // Lists of plain values are left out early. Besides saving the walk, this avoids
            // listAt on lists whose elements have no address, such as vector<bool>.
            if (!t.element || (t.element->kind != TypeKind::Ref && t.element->kind != TypeKind::Record &&
                               t.element->kind != TypeKind::List && t.element->kind != TypeKind::EventList))
                break;
            size_t n = t.listSize(p);
            for (size_t i = 0; i < n; ++i) visitRefs(*t.element, t.listAt(p, i), fn);
            break;
        }
        case TypeKind::EventList: {
            auto* list = static_cast<EventList*>(p);
            for (auto& call : list->calls) {
                fn(call.target);
                if (call.arg && call.arg->is<ObjectValue>()) {
                    // The argument is a Value, so its id is taken out, shown to fn and wrapped
                    // again.
                    ObjectId id = call.arg->get<ObjectValue>().id;
                    fn(id);
                    call.arg = Value(ObjectValue{id});
                }
            }
            break;
        }
        default:
            break;
    }
}

namespace {

// Visits the serialized fields of a component (its type and registered bases).
void forEachSerializedField(const TypeInfo& t, void* inst,
                            const std::function<void(const FieldInfo&, void*)>& fn) {
    // The order depends on the type alone. cloneHierarchy relies on that to match the fields of
    // two instances by position.
    for (const TypeInfo* rt = &t; rt; rt = rt->base) {
        for (auto& f : rt->fields)
            if (f.serialized()) fn(f, f.address(inst));
        if (rt->base) inst = rt->toBase(inst);
    }
}

}  // namespace

// Copies src and everything below it, and appends the new objects to `created`, parents before
// children. The root comes back without a parent and nothing is activated: the caller renames and
// places it, then passes `created` to activateCreated, or leaves that out for assets.
GameObject& cloneHierarchy(Engine& e, const GameObject& src, int sceneHandle, bool asset,
                           std::vector<GameObject*>& created) {
    std::unordered_map<uint64_t, ObjectId> map;  // source id -> copy id
    // Packs both halves of an id into one number: index 5 with generation 2 gives 0x500000002.
    auto key = [](ObjectId id) { return (uint64_t(id.index) << 32) | id.generation; };
    struct Pair {
        Component* from;
        Component* to;
    };
    std::vector<Pair> pairs;
    // The hold spans both passes, since the components exist well before their field values and
    // references are in place. It is paired with releaseHooks at the end, so an early return added
    // in between would have to release it as well.
    e.holdHooks();
    std::function<GameObject&(const GameObject&, Transform*)> copy = [&](const GameObject& s,
                                                                         Transform* parent) -> GameObject& {
        GameObject& d = e.createObject(s.name(), sceneHandle, asset);
        created.push_back(&d);
        d.setTag(s.tag());
        d.setLayer(s.layer());
        d.SetActive(s.activeSelf());
        map[key(s.id())] = d.id();
        // The Transform needs its own entry because the component loop below does not reach it;
        // without it, references to a copied Transform would still lead to the source.
        map[key(s.transform().id())] = d.transform().id();
        if (parent) d.transform().SetParent(parent, false);
        d.transform().setLocalPosition(s.transform().localPosition());
        d.transform().setLocalRotation(s.transform().localRotation());
        d.transform().setLocalScale(s.transform().localScale());
        // Starts at 1: the Transform in slot 0 came with createObject and was copied by hand
        // above.
        for (size_t i = 1; i < s.componentCount(); ++i) {
            Component& c = s.componentAt(i);
            const TypeInfo* t = reflect::typeOf(c);
            // A type without a factory is logged and left out while the rest of the object is
            // still copied. As it gets no map entry, references to it in the copy keep pointing at
            // the source component.
            if (!t->create) {
                log::Error("Instantiate: component type {} on '{}' cannot be copied (not registered)",
                           t->name, s.name());
                continue;
            }
            Component& nc = d.addComponent(t->create());
            nc.setEnabled(c.enabled());
            map[key(c.id())] = nc.id();
            pairs.push_back({&c, &nc});
        }
        for (size_t i = 0; i < s.transform().childCount(); ++i)
            copy(s.transform().GetChild(i)->gameObject(), &d.transform());
        return d;
    };
    GameObject& root = copy(src, nullptr);
    // Field values, then references redirected into the copy.
    for (auto& [from, to] : pairs) {
        const TypeInfo* t = reflect::typeOf(*from);
        void* fi = t->fromObject(from);
        void* ti = t->fromObject(to);
        std::vector<void*> dst;
        // Collects the target addresses first. Both walks use the same TypeInfo, so the k-th
        // source field belongs to the k-th address here.
        forEachSerializedField(*t, ti, [&](const FieldInfo&, void* p) { dst.push_back(p); });
        size_t k = 0;
        forEachSerializedField(*t, fi, [&](const FieldInfo& f, void* p) {
            void* d = dst[k++];
            // The plain copy brings over ids that still name source objects. Those found in the
            // map are then redirected: a door's reference to its own hinge leads to the new hinge,
            // while its reference to a player outside the tree stays as it is.
            if (f.type->copy) f.type->copy(d, p);
            visitRefs(*f.type, d, [&](ObjectId& id) {
                auto it = map.find(key(id));
                if (it != map.end()) id = it->second;
            });
        });
    }
    e.releaseHooks();
    return root;
}

// The copy goes into the original's scene and under the same parent. For an asset, or when the
// original's scene is no longer known to the manager, it goes into the active scene, and an
// "Untitled" one is created if none is active.
GameObject& Instantiate(const GameObject& original) {
    Engine& e = Engine::current();
    int handle = original.isAsset() ? 0 : original.scene().handle();
    if (original.isAsset() || !e.scenes().byHandle(handle)) {
        Scene* active = e.scenes().active();
        if (!active) active = &e.scenes().createScene("Untitled");
        handle = active->handle();
    }
    std::vector<GameObject*> created;
    GameObject& copy = cloneHierarchy(e, original, handle, false, created);
    copy.setName(original.name() + "(Clone)");
    if (!original.isAsset() && original.transform().parent()) {
        copy.transform().SetParent(original.transform().parent(), false);
    }
    // Comes last, so that whatever activation starts finds the copy already named and parented.
    e.activateCreated(created);
    return copy;
}

// Position and rotation are world values. A given parent also decides the scene; otherwise the
// active scene is used, or a new "Untitled" one.
GameObject& Instantiate(const GameObject& original, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent) {
    Engine& e = Engine::current();
    Scene* target = parent ? &parent->gameObject().scene() : e.scenes().active();
    if (!target) target = &e.scenes().createScene("Untitled");
    std::vector<GameObject*> created;
    GameObject& copy = cloneHierarchy(e, original, target->handle(), false, created);
    copy.setName(original.name() + "(Clone)");
    // The parent is set before the pose. The other way round, the parent's own transform would
    // shift the world position and rotation asked for.
    if (parent) copy.transform().SetParent(parent, false);
    copy.transform().setPosition(position);
    copy.transform().setRotation(rotation);
    e.activateCreated(created);
    return copy;
}

// The flag matters only together with a parent. Without one, the copy becomes a root that carries
// the original's local values.
GameObject& Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    Engine& e = Engine::current();
    Scene* target = parent ? &parent->gameObject().scene() : e.scenes().active();
    if (!target) target = &e.scenes().createScene("Untitled");
    std::vector<GameObject*> created;
    GameObject& copy = cloneHierarchy(e, original, target->handle(), false, created);
    copy.setName(original.name() + "(Clone)");
    if (parent) {
        if (worldPositionStays) {
            // The world pose is read from the original and applied again under the new parent.
            // Only position and rotation are treated this way; the local scale is carried over
            // unchanged.
            Vector3 p = original.transform().position();
            Quaternion r = original.transform().rotation();
            copy.transform().SetParent(parent, false);
            copy.transform().setPosition(p);
            copy.transform().setRotation(r);
        } else {
            copy.transform().SetParent(parent, false);
        }
    }
    e.activateCreated(created);
    return copy;
}

// ---------------------------------------------------------------------------------------------------
// Reading

namespace {

// Reads one parsed file. Call readObject for each top-level entry, then resolveDeferred once.
// Mistakes are collected in `errors` and reading goes on with the next field or entry, so one run
// can report many of them; the caller decides from the list whether the objects stay.
class Reader {
public:
    Reader(Engine& e, std::string file, int sceneHandle, bool asset)
        : e_(e), file_(std::move(file)), scene_(sceneHandle), asset_(asset) {}

    std::vector<std::string> errors;
    // Holds children and the objects of template copies too, parents before children. Both
    // activation and discard work from this list.
    std::vector<GameObject*> created;
    std::vector<GameObject*> roots;

    void error(const std::string& where, const std::string& what) {
        // Example: "a.json: object 'Door' (d1): field 'tag': must be a string".
        errors.push_back(fmt::format("{}: {}: {}", file_, where, what));
    }

    // Creates the object, or copies the template it names, and then applies the entry's other keys
    // on top, so a template instance states only what differs. Returns nullptr when the entry is
    // not an object or its template fails, and its children are then not read. A bad single field
    // is reported but leaves the object in place.
    GameObject* readObject(const json& j, Transform* parent, const std::string& parentWhere) {
        if (!j.is_object()) {
            error(parentWhere, "an object entry must be a JSON object");
            return nullptr;
        }
        std::string name = j.value("name", std::string("GameObject"));
        std::string id = j.contains("id") && j["id"].is_string() ? j["id"].get<std::string>() : std::string();
        std::string where = fmt::format("object '{}'{}", name, id.empty() ? "" : " (" + id + ")");
        GameObject* o = nullptr;
        if (j.contains("template")) {
            if (!j["template"].is_string()) {
                error(where, "\"template\" must be a path");
                return nullptr;
            }
            std::string terr;
            GameObject* tpl = e_.resources().loadTemplate(j["template"].get<std::string>(), &terr);
            if (!tpl) {
                error(where, terr.empty() ? "template not found: " + j["template"].get<std::string>() : terr);
                return nullptr;
            }
            o = &cloneHierarchy(e_, *tpl, scene_, asset_, created);
            // An instance without a name of its own takes the template's name.
            if (!j.contains("name")) name = tpl->name();
        } else {
            o = &e_.createObject(name, scene_, asset_);
            created.push_back(o);
        }
        o->setName(name);
        if (!id.empty()) {
            // Ids belong to this file only. Those inside a template were used up by the Reader
            // that loaded it, so parts of an instance are reached through its id plus a "path". A
            // repeated id is an error; the later object takes it over for the rest of the read.
            if (ids_.count(id)) error(where, "duplicate id '" + id + "'");
            ids_[id] = o->id();
        }
        if (parent) o->transform().SetParent(parent, false);
        if (j.contains("tag")) {
            if (j["tag"].is_string())
                o->setTag(j["tag"].get<std::string>());
            else
                error(where + ": field 'tag'", "must be a string");
        }
        if (j.contains("layer")) {
            const json& l = j["layer"];
            // Stays -1 when the value is neither an integer nor a string, so that case ends in the
            // same range error as a number outside 0 to 31.
            int layer = -1;
            if (l.is_number_integer())
                layer = l.get<int>();
            else if (l.is_string())
                layer = LayerMask::NameToLayer(l.get<std::string>());
            if (layer < 0 || layer > 31)
                error(where + ": field 'layer'", "unknown layer " + l.dump());
            else
                o->setLayer(layer);
        }
        if (j.contains("active")) {
            if (j["active"].is_boolean())
                o->SetActive(j["active"].get<bool>());
            else
                error(where + ": field 'active'", "must be true or false");
        }
        Transform& t = o->transform();
        if (j.contains("position")) {
            Vector3 v;
            if (readVec(j["position"], &v.x, 3))
                t.setLocalPosition(v);
            else
                error(where + ": field 'position'", "expected [x, y, z]");
        }
        if (j.contains("rotation")) {
            Vector3 v;
            if (readVec(j["rotation"], &v.x, 3))
                t.setLocalRotation(Euler(v));
            else
                error(where + ": field 'rotation'", "expected Euler angles [x, y, z] in degrees");
        }
        if (j.contains("scale")) {
            Vector3 v;
            if (readVec(j["scale"], &v.x, 3))
                t.setLocalScale(v);
            else
                error(where + ": field 'scale'", "expected [x, y, z]");
        }
        // A misspelt key such as "postion" fails the load instead of being ignored. A new key has
        // to be added here as well as handled above.
        static const char* known[] = {"id",       "name",  "tag",        "layer",    "active",  "position",
                                      "rotation", "scale", "components", "children", "template"};
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool ok = false;
            for (const char* k : known) ok = ok || it.key() == k;
            if (!ok) error(where, "unknown key '" + it.key() + "'");
        }
        if (j.contains("components")) {
            if (!j["components"].is_array()) {
                error(where, "\"components\" must be an array");
            } else {
                // The last argument makes entries on a template instance edit the components it
                // already has.
                for (const json& cj : j["components"]) readComponent(cj, *o, where, j.contains("template"));
            }
        }
        if (j.contains("children")) {
            if (!j["children"].is_array()) {
                error(where, "\"children\" must be an array");
            } else {
                // Children are added to those a template copy brought along; they do not replace
                // them.
                for (const json& ch : j["children"]) readObject(ch, &o->transform(), where);
            }
        }
        if (!parent) roots.push_back(o);
        return o;
    }

    // On a plain object each entry adds a component, so two entries of one type give two
    // components. With modifyExisting the entry edits the component GetComponent finds for that
    // type, and one is added only when there is none.
    void readComponent(const json& cj, GameObject& o, const std::string& objWhere, bool modifyExisting) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
            error(objWhere, "a component entry needs a \"type\"");
            return;
        }
        std::string typeName = cj["type"].get<std::string>();
        std::string where = objWhere + ": component " + typeName;
        const TypeInfo* t = reflect::find(typeName);
        if (!t || !t->isComponentType()) {
            error(where, "unknown component type '" + typeName + "'");
            return;
        }
        Component* c = nullptr;
        // The Transform comes with the object, so its entry edits it in both cases.
        if (typeName == "Transform") {
            c = &o.transform();
        } else if (modifyExisting) {
            c = o.GetComponent(*t);
        }
        if (!c) {
            if (!t->create) {
                error(where, "component type '" + typeName + "' cannot be created");
                return;
            }
            c = &o.addComponent(t->create());
        }
        void* inst = t->fromObject(c);
        // nlohmann::json keeps object keys sorted, so fields are applied in alphabetical order and
        // not as written in the file. Setters must not count on the written order.
        for (auto it = cj.begin(); it != cj.end(); ++it) {
            const std::string& k = it.key();
            if (k == "type") continue;
            if (k == "enabled") {
                if (it->is_boolean())
                    c->setEnabled(it->get<bool>());
                else
                    error(where + ": field 'enabled'", "must be true or false");
                continue;
            }
            // A fresh copy for each key, because findField may move it to the base part that
            // declares the field, and address() works from there.
            void* fi = inst;
            const FieldInfo* f = t->findField(k, fi);
            if (!f) {
                error(where, "unknown field '" + k + "'");
                continue;
            }
            if (!f->serialized()) {
                if (f->setter) {
                    // Properties (such as a label's text) may be authored too; they are applied now.
                    Value v;
                    // Because this goes through jsonToValue, properties that hold references,
                    // lists or records are refused here; those need a serialized field. A failed
                    // conversion has already reported its error.
                    if (jsonToValue(*f->type, *it, v, where + ": field '" + k + "'")) {
                        if (!f->setter(fi, v)) error(where + ": field '" + k + "'", "value does not fit");
                    }
                } else {
                    error(where, "field '" + k + "' is read-only");
                }
                continue;
            }
            readValue(*f->type, f->address(fi), *it, where + ": field '" + k + "'", c->id());
        }
    }

    // Takes an array of exactly n numbers, or an object with a number under each of the first n
    // names. Callers pass the address of the first component and rely on the others following it
    // in memory. On false, part of `out` may already be overwritten, so it must not be used.
    static bool readVec(const json& j, float* out, int n) {
        if (j.is_array() && static_cast<int>(j.size()) == n) {
            for (int i = 0; i < n; ++i) {
                if (!j[i].is_number()) return false;
                out[i] = j[i].get<float>();
            }
            return true;
        }
        static const char* names[] = {"x", "y", "z", "w"};
        if (j.is_object()) {
            for (int i = 0; i < n; ++i) {
                if (!j.contains(names[i]) || !j[names[i]].is_number()) return false;
                out[i] = j[names[i]].get<float>();
            }
            return true;
        }
        return false;
    }

    // Takes "#RRGGBB", "#RRGGBBAA" or an array of three or four numbers; alpha is full when left
    // out. "#FF8000" gives 255, 128, 0, 255 and so about 1, 0.5, 0, 1 after the division. Array
    // numbers are used as they are, without scaling.
    static bool readColor(const json& j, Color& c) {
        if (j.is_string()) {
            std::string s = j.get<std::string>();
            if (s.size() != 7 && s.size() != 9) return false;
            if (s[0] != '#') return false;
            unsigned v[4] = {0, 0, 0, 255};
            // Two digits per channel: 7 characters make three rounds, 9 make four.
            for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
                try {
                    v[i] = static_cast<unsigned>(std::stoul(s.substr(1 + 2 * i, 2), nullptr, 16));
                } catch (...) {
                    return false;
                }
            }
            c = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
            return true;
        }
        if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
            float f[4] = {1, 1, 1, 1};
            for (size_t i = 0; i < j.size(); ++i) {
                if (!j[i].is_number()) return false;
                f[i] = j[i].get<float>();
            }
            c = {f[0], f[1], f[2], f[3]};
            return true;
        }
        return false;
    }

    // A plain (non-reference) JSON value as a Value of type t.
    bool jsonToValue(const TypeInfo& t, const json& j, Value& out, const std::string& where) {
        // A `break` means the JSON has the wrong shape and leads to the common message after the
        // switch. When the result is false an error has been recorded, so callers add none of
        // their own.
        switch (t.kind) {
            case TypeKind::Bool:
                if (!j.is_boolean()) break;
                out = j.get<bool>();
                return true;
            case TypeKind::Int:
                // 3.0 is not an integer in JSON and is refused here, while Float below takes 3 as
                // well as 3.5.
                if (!j.is_number_integer()) break;
                out = j.get<int64_t>();
                return true;
            case TypeKind::Float:
                if (!j.is_number()) break;
                out = j.get<double>();
                return true;
            case TypeKind::String:
                if (!j.is_string()) break;
                out = j.get<std::string>();
                return true;
            case TypeKind::Enum:
                if (j.is_string()) {
                    // A name has to be one of the type's enumerators and gets its own message; a
                    // number is passed on as the value.
                    auto v = t.enumValue(j.get<std::string>());
                    if (!v) {
                        error(where, "unknown enumerator '" + j.get<std::string>() + "' of " + t.name);
                        return false;
                    }
                    out = EnumValue{&t, *v};
                    return true;
                }
                if (j.is_number_integer()) {
                    out = EnumValue{&t, j.get<int64_t>()};
                    return true;
                }
                break;
            case TypeKind::Vec2: {
                Vector2 v;
                if (!readVec(j, &v.x, 2)) break;
                out = v;
                return true;
            }
            case TypeKind::Vec3: {
                Vector3 v;
                if (!readVec(j, &v.x, 3)) break;
                out = v;
                return true;
            }
            case TypeKind::Vec4: {
                Vector4 v;
                if (!readVec(j, &v.x, 4)) break;
                out = v;
                return true;
            }
            case TypeKind::Quat: {
                Vector3 e;
                // An array of three numbers is read as Euler angles in degrees, one of four as x,
                // y, z, w. The constructor wants w first, hence the changed order. Normalising
                // lets the file be imprecise: [0, 0, 0, 2] becomes the identity.
                if (readVec(j, &e.x, 3)) {
                    out = Euler(e);
                    return true;
                }
                float q[4];
                if (!readVec(j, q, 4)) break;
                out = glm::normalize(Quaternion(q[3], q[0], q[1], q[2]));
                return true;
            }
            case TypeKind::Color: {
                Color c;
                if (!readColor(j, c)) break;
                out = c;
                return true;
            }
            default:
                error(where, "this kind of value cannot be written here");
                return false;
        }
        error(where, "expected a " + t.name + ", got " + j.dump());
        return false;
    }

    // Writes j into the field at p. Records and lists recurse, and `where` grows on the way, as in
    // "field 'rows'[2].speed". References by id and event calls are only queued; `holder` is the
    // component that contains p, kept so that the queue can tell whether p still exists.
    void readValue(const TypeInfo& t, void* p, const json& j, const std::string& where, ObjectId holder) {
        switch (t.kind) {
            case TypeKind::Ref:
                if (j.is_null()) {
                    // Null is applied at once, which lets an instance clear a reference its
                    // template had set.
                    t.refSet(p, ObjectId{});
                    return;
                }
                // Can be settled now, since templates are found by path and not by an id in this
                // file. The field refers to the template asset itself, not to a copy.
                if (j.is_object() && j.contains("template")) {
                    std::string terr;
                    GameObject* tpl = j["template"].is_string() ? e_.resources().loadTemplate(
                                                                      j["template"].get<std::string>(), &terr)
                                                                : nullptr;
                    if (!tpl) {
                        error(where, terr.empty() ? "template not found: " + j["template"].dump() : terr);
                        return;
                    }
                    if (!reflect::assignRef(t, p, tpl))
                        error(where, "a template does not fit " + t.element->name);
                    return;
                }
                if (!j.is_object() || !j.contains("ref")) {
                    error(where, "expected a reference {\"ref\": \"id\"} or null");
                    return;
                }
                // Keeps the raw address, so the field must stay where it is until resolveDeferred
                // has run.
                refs_.push_back({&t, p, j, where, holder});
                return;
            case TypeKind::EventList:
                if (!j.is_array()) {
                    error(where, "an event list must be an array of calls");
                    return;
                }
                events_.push_back({static_cast<EventList*>(p), j, where, holder});
                return;
            case TypeKind::Record: {
                if (!j.is_object()) {
                    error(where, "expected an object for " + t.name);
                    return;
                }
                for (auto it = j.begin(); it != j.end(); ++it) {
                    void* fi = p;
                    // Fields the JSON does not mention keep the value they have, whether a default
                    // or one from a template.
                    const FieldInfo* f = t.findField(it.key(), fi);
                    if (!f || !f->serialized()) {
                        error(where, "unknown field '" + it.key() + "' of " + t.name);
                        continue;
                    }
                    readValue(*f->type, f->address(fi), *it, where + "." + it.key(), holder);
                }
                return;
            }
            case TypeKind::List: {
                if (!j.is_array()) {
                    error(where, "expected an array");
                    return;
                }
                if (!t.listResize) {
                    error(where, "this list cannot be written");
                    return;
                }
                // Set to the final size before any element is read. Growing the list step by step
                // could move elements whose addresses are already queued.
                t.listResize(p, j.size());
                for (size_t i = 0; i < j.size(); ++i) {
                    void* ep = t.listAt(p, i);
                    std::string w = fmt::format("{}[{}]", where, i);
                    if (!ep) {
                        // vector<bool>: elements are not addressable.
                        error(w, "lists of booleans are not supported in data files");
                        return;
                    }
                    readValue(*t.element, ep, j[i], w, holder);
                }
                return;
            }
            default: {
                Value v;
                // The conversion reports its own errors; the message below covers a value that
                // converted but was not accepted by the type.
                if (!jsonToValue(t, j, v, where)) return;
                if (!t.write || !t.write(p, v)) error(where, "value does not fit " + t.name);
            }
        }
    }

    // Finds the object by id, then narrows it to a child by "path" and to a component by
    // "component", in that order: {"ref": "d1", "path": "Hinge", "component": "Light"} is the
    // Light on the child Hinge of d1. Callers must have checked that "ref" or "target" exists,
    // because reading a missing key of a const json is undefined.
    Object* resolveRef(const json& j, const std::string& where) {
        const json& r = j.contains("ref") ? j["ref"] : j["target"];
        if (!r.is_string()) {
            error(where, "a reference id must be a string");
            return nullptr;
        }
        auto it = ids_.find(r.get<std::string>());
        if (it == ids_.end()) {
            error(where, "unknown reference '" + r.get<std::string>() + "'");
            return nullptr;
        }
        auto* o = static_cast<GameObject*>(Object::resolve(it->second));
        // An object that has been destroyed since it was read gives nullptr without an error.
        if (!o) return nullptr;
        if (j.contains("path")) {
            if (!j["path"].is_string()) {
                error(where, "\"path\" must be a string");
                return nullptr;
            }
            Transform* t = o->transform().Find(j["path"].get<std::string>());
            if (!t) {
                error(where, "no child '" + j["path"].get<std::string>() + "' under '" + o->name() + "'");
                return nullptr;
            }
            o = &t->gameObject();
        }
        if (j.contains("component")) {
            if (!j["component"].is_string()) {
                error(where, "\"component\" must be a type name");
                return nullptr;
            }
            const TypeInfo* ct = reflect::find(j["component"].get<std::string>());
            if (!ct || !ct->isComponentType()) {
                error(where, "unknown component type '" + j["component"].get<std::string>() + "'");
                return nullptr;
            }
            Component* c = o->GetComponent(*ct);
            if (!c) {
                error(where, "'" + o->name() + "' has no " + ct->name);
                return nullptr;
            }
            return c;
        }
        return o;
    }

    // Second pass, to be run after all readObject calls. An entry that cannot be resolved is
    // reported and skipped, and the others are still tried.
    void resolveDeferred() {
        for (auto& r : refs_) {
            // When the component holding the field is gone, the stored address is dangling and
            // must not be written.
            if (!Object::resolve(r.holder)) continue;
            Object* target = resolveRef(r.value, r.where);
            if (!target) continue;
            if (!reflect::assignRef(*r.type, r.ptr, target))
                error(r.where, "'" + target->name() + "' is not a " + r.type->element->name);
        }
        for (auto& ev : events_) {
            if (!Object::resolve(ev.holder)) continue;
            // The file's list replaces the calls a template copy brought, so an empty array
            // removes them all.
            ev.list->calls.clear();
            for (size_t i = 0; i < ev.value.size(); ++i) {
                const json& cj = ev.value[i];
                std::string where = fmt::format("{}[{}]", ev.where, i);
                if (!cj.is_object() || !cj.contains("target") || !cj.contains("op") ||
                    !cj["op"].is_string()) {
                    error(where, "a call needs \"target\" and \"op\"");
                    continue;
                }
                Object* target = resolveRef(cj, where);
                if (!target) continue;
                EventCall call;
                call.target = target->id();
                call.op = cj["op"].get<std::string>();
                const TypeInfo* tt = reflect::typeOf(*target);
                void* inst = tt->fromObject(target);
                // An "arg" of null counts as no argument.
                bool hasArg = cj.contains("arg") && !cj["arg"].is_null();
                const OpInfo* op = nullptr;
                if (hasArg && cj["arg"].is_primitive()) {
                    // A plain value picks among same-arity overloads by its kind (Reflect.h).
                    const json& a = cj["arg"];
                    Value given = a.is_boolean()          ? Value(a.get<bool>())
                                  : a.is_number_integer() ? Value(a.get<int64_t>())
                                  : a.is_number()         ? Value(a.get<double>())
                                                          : Value(a.get<std::string>());
                    op = tt->findOp(call.op, inst, given);
                } else {
                    // Objects and arrays, such as references and vectors, choose an overload by
                    // argument count only.
                    op = tt->findOp(call.op, inst, hasArg ? 1 : 0);
                }
                // Falls back to the name alone. This lets the checks below say that an argument is
                // missing or unwanted, where the op would otherwise be called unknown.
                if (!op) op = tt->findOp(call.op, inst);
                // Without an op of that name, a call may name a field or property to set, provided
                // it has a setter or is serialized.
                const FieldInfo* field = op ? nullptr : tt->findField(call.op, inst);
                if (!op && !(field && (field->setter || field->serialized()))) {
                    error(where, "unknown op '" + call.op + "' on " + tt->name);
                    continue;
                }
                const TypeInfo* param = op ? op->param : field->type;
                if (op && !param && hasArg) {
                    error(where, "op '" + call.op + "' takes no argument");
                    continue;
                }
                // A missing argument is accepted only for a reference, where it stands for an
                // empty one.
                if (param && !hasArg && param->kind != TypeKind::Ref) {
                    error(where, "op '" + call.op + "' needs an argument of type " + param->name);
                    continue;
                }
                if (param) {
                    if (param->kind == TypeKind::Ref) {
                        if (hasArg) {
                            if (!cj["arg"].is_object() || !cj["arg"].contains("ref")) {
                                error(where + ".arg", "expected a reference {\"ref\": \"id\"}");
                                continue;
                            }
                            Object* a = resolveRef(cj["arg"], where + ".arg");
                            if (!a) continue;
                            // Used as a test only: the call stores the object that was named, not
                            // the result of the conversion.
                            if (!reflect::convertObject(*param->element, a)) {
                                error(where + ".arg", "'" + a->name() + "' is not a " + param->element->name);
                                continue;
                            }
                            call.arg = Value::object(a);
                        } else {
                            call.arg = Value(ObjectValue{});
                        }
                    } else {
                        Value v;
                        if (!jsonToValue(*param, cj["arg"], v, where + ".arg")) continue;
                        call.arg = v;
                    }
                }
                ev.list->calls.push_back(std::move(call));
            }
        }
    }

    // File id to object, filled by readObject and read by resolveRef.
    std::unordered_map<std::string, ObjectId> ids_;

private:
    // A reference waiting for resolveDeferred: the field's type and address, a copy of its JSON,
    // the text for error messages and the component that owns the field.
    struct PendingRef {
        const TypeInfo* type;
        void* ptr;
        json value;
        std::string where;
        ObjectId holder;
    };
    struct PendingEvents {
        EventList* list;
        json value;
        std::string where;
        ObjectId holder;
    };
    Engine& e_;
    std::string file_;
    int scene_;
    bool asset_;
    std::vector<PendingRef> refs_;
    std::vector<PendingEvents> events_;
};

// Returns false with `err` naming the file and the reason. A syntax error arrives as a discarded
// value and not as an exception, so is_discarded must be tested before `out` is used.
bool readJsonFile(const std::string& file, json& out, std::string& err) {
    std::ifstream in(file);
    if (!in) {
        err = file + ": cannot be opened";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string why;  // syntax errors, numbers too large for a double, nesting past the limit
    out = parseJsonText(text.str(), &why);
    if (out.is_discarded()) {
        err = file + ": not valid JSON: " + why;
        return false;
    }
    return true;
}

// Works from `created` because an object whose reading was cut short by an exception never reached
// `roots`. Ids are gathered first and resolved one at a time, since destroying one object may take
// others with it. Only objects without a parent are destroyed directly.
void discard(Engine& e, const std::vector<GameObject*>& roots, const std::vector<GameObject*>& created) {
    std::vector<ObjectId> ids;
    for (GameObject* o : created) ids.push_back(o->id());
    (void)roots;
    for (ObjectId id : ids) {
        auto* o = static_cast<GameObject*>(Object::resolve(id));
        if (o && !o->transform().parent()) e.destroyNow(*o);
    }
}

/// True for {"kind": "template", ...}; any other "kind" value (of any JSON type) means a scene.
bool isTemplateFile(const json& j) {
    if (!j.is_object()) return false;
    auto it = j.find("kind");
    return it != j.end() && it->is_string() && it->get<std::string>() == "template";
}

/// Builds (or, without `keep`, only checks) the objects of the already parsed file `j`.
LoadResult readParsed(Engine& e, const std::string& file, const json& j, int sceneHandle, bool asset,
                      bool keep, bool expectTemplate) {
    LoadResult result;
    Reader reader(e, file, sceneHandle, asset);
    // json::exception is caught below, so releaseHooks is also reached when a value has the wrong
    // type.
    e.holdHooks();
    // A value of the wrong JSON type (a number where a name belongs) surfaces as a json::exception
    // from the accessors; it fails the load like any other error, and what was created is removed.
    try {
        if (expectTemplate && !isTemplateFile(j)) {
            reader.error("file", "not a template (needs \"kind\": \"template\")");
        } else if (isTemplateFile(j)) {
            if (!j.contains("object"))
                reader.error("file", "a template needs an \"object\"");
            else
                reader.readObject(j["object"], nullptr, "template");
        } else if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array()) {
            reader.error("file", "a scene needs an \"objects\" array");
        } else {
            for (const json& oj : j["objects"]) reader.readObject(oj, nullptr, "scene");
        }
        // Runs even when the first pass recorded errors, so that bad references are reported in
        // the same run.
        reader.resolveDeferred();
    } catch (const json::exception& ex) {
        reader.error("file", std::string("a value has the wrong type: ") + ex.what());
    }
    e.releaseHooks();
    result.errors = reader.errors;
    result.ok = result.errors.empty();
    // A single error discards the whole load. Without `keep` the objects go as well, and only `ok`
    // and the errors remain as the verdict.
    if (!result.ok || !keep) {
        discard(e, reader.roots, reader.created);
        return result;
    }
    result.roots = reader.roots;
    // Template objects stay unactivated; they serve as originals for cloneHierarchy.
    if (!asset) e.activateCreated(reader.created);
    return result;
}

LoadResult readFile(Engine& e, const std::string& file, int sceneHandle, bool asset, bool keep,
                    bool expectTemplate) {
    json j;
    std::string err;
    if (!readJsonFile(file, j, err)) {
        LoadResult result;
        result.errors.push_back(err);
        return result;
    }
    return readParsed(e, file, j, sceneHandle, asset, keep, expectTemplate);
}

}  // namespace

LoadResult loadSceneFile(Engine& e, const std::string& file, int sceneHandle) {
    return readFile(e, file, sceneHandle, false, true, false);
}

LoadResult loadTemplateFile(Engine& e, const std::string& file) {
    return readFile(e, file, 0, true, true, true);
}

namespace {

// True for the component types that only describe how an object looks.
bool isVisual(const std::string& type) {
    // Looked up once, on the first call, and kept for the process. The types must be registered by
    // then, or only Terrain and TextMesh would count as visual.
    static const TypeInfo* renderer = reflect::find("Renderer");
    const TypeInfo* t = reflect::find(type);
    if (!t) return false;
    return (renderer && t->isA(renderer)) || type == "Terrain" || type == "TextMesh";
}

// The object without its behaviour: visual components kept, template instances dropped.
std::optional<json> visualsOf(const json& o) {
    // An empty result drops the entry with everything below it. An object without visual
    // components is kept, because its transform still places its children. Components that are
    // kept must not refer to an object dropped here, as its id would then be unknown to the
    // Reader.
    if (!o.is_object() || o.contains("template")) return std::nullopt;
    // Starts from a full copy, so id, name, layer, active state and transform carry over; only the
    // two lists are replaced.
    json out = o;
    json comps = json::array();
    if (auto it = o.find("components"); it != o.end() && it->is_array())
        for (const json& c : *it)
            if (c.is_object() && c.contains("type") && c["type"].is_string() &&
                isVisual(c["type"].get<std::string>()))
                comps.push_back(c);
    out["components"] = std::move(comps);
    json children = json::array();
    if (auto it = o.find("children"); it != o.end() && it->is_array())
        for (const json& c : *it)
            if (auto v = visualsOf(c)) children.push_back(std::move(*v));
    out["children"] = std::move(children);
    return out;
}

}  // namespace

// Filters the JSON before anything is built, so behaviour components are never created. The
// filtered document has no "kind" and is therefore read as a scene; a file without an "objects"
// array gives an empty one, which loads with no roots.
LoadResult loadSceneVisuals(Engine& e, const std::string& file, int sceneHandle) {
    json j;
    std::string err;
    if (!readJsonFile(file, j, err)) {
        LoadResult r;
        r.errors.push_back(err);
        return r;
    }
    json kept = {{"objects", json::array()}};
    if (j.is_object() && j.contains("objects") && j["objects"].is_array())
        for (const json& o : j["objects"])
            if (auto v = visualsOf(o)) kept["objects"].push_back(std::move(*v));
    return readParsed(e, file, kept, sceneHandle, false, true, false);
}

// Checks a file by building its objects for real and then discarding them, so it reports the same
// errors as a load. They are built as assets and never activated. The file's own "kind" decides
// whether it is checked as a template or a scene. Templates it names are loaded into the resource
// cache and stay there.
LoadResult validateFile(Engine& e, const std::string& file) {
    json j;
    std::string err;
    if (!readJsonFile(file, j, err)) {
        LoadResult r;
        r.errors.push_back(err);
        return r;
    }
    return readParsed(e, file, j, 0, true, false, isTemplateFile(j));
}

}  // namespace hp
