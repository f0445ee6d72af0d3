/*
 * Runs the dynamic side of reflection: registrations fill one process-wide registry, and callers
 * then look types up by name or by live object. A lookup yields a TypeInfo, whose find methods
 * walk the base chain and move the caller's instance pointer along with it, so the member found
 * can be applied to that pointer directly. Values headed for an op argument or a property setter
 * pass through coerce(), which decides the permitted conversions and uses convertObject() for
 * object references. Most failures come back as nullptr, nullopt or false, so callers must test
 * the result.
 */
#include "platform/core/Reflect.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <unordered_map>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace hp {

namespace {
struct Registry {
    // The transparent comparator lets find() search with a string_view without building a
    // std::string, and the ordering makes all() list types by name.
    std::map<std::string, TypeInfo*, std::less<>> byName;
    std::unordered_map<std::type_index, const TypeInfo*> objectTypes;
};
// Built on first call, because registrations run from namespace-scope initialisers in other source
// files, whose order relative to this one is not fixed.
Registry& registry() {
    static Registry r;
    return r;
}

std::string formatFloat(double d) {
    std::string s = fmt::format("{}", d);
    return s;
}
}  // namespace

// ---- Value ----

std::optional<int64_t> Value::toInt() const {
    if (auto* b = std::get_if<bool>(&v_)) return *b ? 1 : 0;
    if (auto* i = std::get_if<int64_t>(&v_)) return *i;
    // Truncates toward zero, so 2.9 gives 2. coerce() refuses fractional doubles before it gets
    // here, but writeValue() called directly does not.
    if (auto* d = std::get_if<double>(&v_)) return static_cast<int64_t>(*d);
    if (auto* e = std::get_if<EnumValue>(&v_)) return e->value;
    return std::nullopt;
}

std::optional<double> Value::toFloat() const {
    if (auto* b = std::get_if<bool>(&v_)) return *b ? 1.0 : 0.0;
    if (auto* i = std::get_if<int64_t>(&v_)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&v_)) return *d;
    if (auto* e = std::get_if<EnumValue>(&v_)) return static_cast<double>(e->value);
    return std::nullopt;
}

std::optional<bool> Value::toBool() const {
    if (auto* b = std::get_if<bool>(&v_)) return *b;
    if (auto* i = std::get_if<int64_t>(&v_)) return *i != 0;
    if (auto* d = std::get_if<double>(&v_)) return *d != 0.0;
    if (auto* e = std::get_if<EnumValue>(&v_)) return e->value != 0;
    // Only these two exact spellings convert; "True" or "1" gives nullopt rather than false.
    if (auto* s = std::get_if<std::string>(&v_)) {
        if (*s == "true") return true;
        if (*s == "false") return false;
    }
    return std::nullopt;
}

Object* Value::toObject() const {
    if (auto* o = std::get_if<ObjectValue>(&v_)) return Object::resolve(o->id);
    return nullptr;
}

std::string Value::toString() const {
    // One overload per alternative of Value::Storage; a new alternative needs its own here, or the
    // visit may fail to compile or pick an implicit conversion.
    struct V {
        std::string operator()(std::monostate) const { return "none"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return formatFloat(d); }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const Vector2& v) const {
            return fmt::format("({}, {})", formatFloat(v.x), formatFloat(v.y));
        }
        std::string operator()(const Vector3& v) const {
            return fmt::format("({}, {}, {})", formatFloat(v.x), formatFloat(v.y), formatFloat(v.z));
        }
        std::string operator()(const Vector4& v) const {
            return fmt::format("({}, {}, {}, {})", formatFloat(v.x), formatFloat(v.y), formatFloat(v.z),
                               formatFloat(v.w));
        }
        std::string operator()(const Quaternion& q) const {
            return fmt::format("({}, {}, {}, {})", formatFloat(q.x), formatFloat(q.y), formatFloat(q.z),
                               formatFloat(q.w));
        }
        std::string operator()(const Color& c) const {
            return fmt::format("RGBA({}, {}, {}, {})", formatFloat(c.r), formatFloat(c.g), formatFloat(c.b),
                               formatFloat(c.a));
        }
        std::string operator()(const EnumValue& e) const {
            return e.type ? e.type->enumName(e.value) : std::to_string(e.value);
        }
        std::string operator()(const ObjectValue& o) const {
            Object* obj = Object::resolve(o.id);
            return obj ? obj->name() : "none";
        }
        std::string operator()(const RecordPtr& r) const {
            if (!r.ptr || !r.type) return "none";
            // A list shows its element type and length, so a vector of three ints reads "int[3]";
            // the contents are not printed.
            if (r.type->kind == TypeKind::List)
                return fmt::format("{}[{}]", r.type->element->name, r.type->listSize(r.ptr));
            return r.type->name;
        }
    };
    return std::visit(V{}, v_);
}

// ---- TypeInfo ----

bool TypeInfo::isA(const TypeInfo* other) const {
    // Types are compared by address, which works because TypeOf<T>() hands out a single TypeInfo
    // per type. The walk starts at this type, so a type is its own isA.
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == other) return true;
    // Every object type is a Component or GameObject at least; unregistered intermediate bases are
    // not linked, so ask the C++ type system through a probe when both are object types.
    return false;
}

const FieldInfo* TypeInfo::findField(std::string_view n, void*& instance) const {
    // The walk uses a copy, and `instance` is written only on a match, so a failed lookup leaves
    // the caller's pointer unchanged.
    void* inst = instance;
    for (const TypeInfo* t = this; t; t = t->base) {
        for (auto& f : t->fields) {
            if (f.name == n) {
                instance = inst;
                return &f;
            }
        }
        // A base sub-object can sit at another address than the derived object, so the pointer
        // must be converted at each step up. A null instance stays null, which allows lookups that
        // only need the description.
        if (t->base && inst) inst = t->toBase(inst);
    }
    return nullptr;
}

const FieldInfo* TypeInfo::findStaticField(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& f : t->staticFields)
            if (f.name == n) return &f;
    return nullptr;
}

namespace {
// With arity 1 the op must have a parameter and with arity 0 it must have none; a negative arity
// accepts either.
bool arityFits(const OpInfo& o, int arity) { return arity < 0 || (o.param != nullptr) == (arity == 1); }
}  // namespace

// An op of the right name but the wrong arity does not end the search: the walk goes on to the
// bases. The overload taking a Value also skips ops without a parameter, but stops at the first
// type that declares a one-argument op of the name.
const OpInfo* TypeInfo::findOp(std::string_view n, void*& instance, int arity) const {
    void* inst = instance;
    for (const TypeInfo* t = this; t; t = t->base) {
        for (auto& o : t->ops) {
            if (o.name == n && arityFits(o, arity)) {
                instance = inst;
                return &o;
            }
        }
        if (t->base && inst) inst = t->toBase(inst);
    }
    return nullptr;
}

namespace {
// True when `arg`, as given, is of the kind `param` expects, without the conversions between booleans,
// numbers and texts that coerce() allows.
bool takesAsGiven(const TypeInfo& param, const Value& arg) {
    switch (param.kind) {
        case TypeKind::Bool:
            return arg.is<bool>();
        case TypeKind::Int:
            return arg.is<int64_t>();
        case TypeKind::Float:
            // An integer counts as a match for a float parameter. If a type has both an int and a
            // float overload, the one registered first therefore takes an integer argument.
            return arg.is<int64_t>() || arg.is<double>();
        case TypeKind::String:
            return arg.is<std::string>();
        case TypeKind::Enum:
            return (arg.is<EnumValue>() && arg.get<EnumValue>().type == &param) ||
                   (arg.is<std::string>() && param.enumValue(arg.get<std::string>()));
        default:
            // References have no looser form to rule out, so coerce() itself decides; a GameObject
            // fits a component parameter if it holds such a component.
            return reflect::coerce(param, arg).has_value();
    }
}
}  // namespace

const OpInfo* TypeInfo::findOp(std::string_view n, void*& instance, const Value& arg) const {
    // The closest type declaring a one-argument op of the name decides (a derived type hides its bases).
    void* inst = instance;
    for (const TypeInfo* t = this; t; t = t->base) {
        // Remembers the first one-argument op of the name on this type, used when no overload
        // takes the argument as given. Invoking it can still return nullopt if coerce() refuses
        // the argument.
        const OpInfo* first = nullptr;
        for (auto& o : t->ops) {
            if (o.name != n || !o.param) continue;
            if (takesAsGiven(*o.param, arg)) {
                instance = inst;
                return &o;
            }
            if (!first) first = &o;
        }
        if (first) {
            instance = inst;
            return first;
        }
        if (t->base && inst) inst = t->toBase(inst);
    }
    return nullptr;
}

const OpInfo* TypeInfo::findStaticOp(std::string_view n, int arity) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& o : t->staticOps)
            if (o.name == n && arityFits(o, arity)) return &o;
    return nullptr;
}

std::optional<int64_t> TypeInfo::enumValue(std::string_view n) const {
    // If a name was registered twice, the earliest entry wins; enumName() likewise returns the
    // earliest name for a shared value.
    for (auto& [name, v] : enumerators)
        if (name == n) return v;
    return std::nullopt;
}

std::string TypeInfo::enumName(int64_t v) const {
    for (auto& [name, val] : enumerators)
        if (val == v) return name;
    return std::to_string(v);
}

bool TypeInfo::isComponentType() const {
    return kind == TypeKind::Object && isA(TypeOf<Component>());
}

// ---- registry ----

namespace reflect {

const TypeInfo* find(std::string_view name) {
    auto& r = registry();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

const TypeInfo* typeOf(const Object& o) {
    auto& r = registry();
    // typeid on a polymorphic reference gives the dynamic type, and the match is exact. A class
    // without its own registration falls through to the general GameObject or Component type
    // below.
    auto it = r.objectTypes.find(typeid(o));
    if (it != r.objectTypes.end()) return it->second;
    if (dynamic_cast<const GameObject*>(&o)) return TypeOf<GameObject>();
    return TypeOf<Component>();
}

std::vector<const TypeInfo*> all() {
    std::vector<const TypeInfo*> out;
    for (auto& [n, t] : registry().byName) out.push_back(t);
    return out;
}

void* convertObject(const TypeInfo& t, Object* target) {
    if (!target || t.kind != TypeKind::Object || !t.fromObject) return nullptr;
    // The target itself is tried first, so a component that already fits is kept even when an
    // earlier sibling has the same type.
    if (void* p = t.fromObject(target)) return p;
    if (auto* go = dynamic_cast<GameObject*>(target)) {
        // Components are tried in index order, so with several of the type the lowest index wins.
        for (size_t i = 0; i < go->componentCount(); ++i)
            if (void* p = t.fromObject(&go->componentAt(i))) return p;
        return nullptr;
    }
    if (auto* c = dynamic_cast<Component*>(target)) {
        if (void* p = t.fromObject(&c->gameObject())) return p;
        // A component given for another component type: a sibling of that type.
        GameObject& go = c->gameObject();
        for (size_t i = 0; i < go.componentCount(); ++i)
            if (void* p = t.fromObject(&go.componentAt(i))) return p;
    }
    return nullptr;
}

bool assignRef(const TypeInfo& refType, void* p, Object* target) {
    if (refType.kind != TypeKind::Ref) return false;
    // A null target clears the reference and counts as success; a target that does not fit returns
    // false and leaves the old reference in place.
    if (!target) {
        refType.refSet(p, ObjectId{});
        return true;
    }
    void* converted = convertObject(*refType.element, target);
    if (!converted) return false;
    // The id must come from the converted object, which may be a component found on the target
    // rather than the target itself. `converted` points at the exact element type, so toObjectPtr
    // turns it back into an Object*.
    Object* o = refType.element->toObjectPtr(converted);
    refType.refSet(p, o->id());
    return true;
}

std::optional<Value> coerce(const TypeInfo& t, const Value& v) {
    switch (t.kind) {
        case TypeKind::Bool: {
            auto b = v.toBool();
            return b ? std::optional<Value>(*b) : std::nullopt;
        }
        case TypeKind::Int: {
            if (v.is<double>()) {
                double d = v.get<double>();
                // Accepts only doubles that survive the round trip through an integer: 3.0 becomes
                // 3, while 2.5 gives nullopt.
                if (d != static_cast<double>(static_cast<int64_t>(d))) return std::nullopt;
            }
            if (v.is<std::string>()) return std::nullopt;
            auto i = v.toInt();
            return i ? std::optional<Value>(*i) : std::nullopt;
        }
        case TypeKind::Float: {
            if (v.is<std::string>()) return std::nullopt;
            auto d = v.toFloat();
            return d ? std::optional<Value>(*d) : std::nullopt;
        }
        case TypeKind::String:
            if (v.is<std::string>()) return v;
            return std::nullopt;
        case TypeKind::Enum:
            if (v.is<std::string>()) {
                auto e = t.enumValue(v.get<std::string>());
                if (!e) return std::nullopt;
                return Value(EnumValue{&t, *e});
            }
            if (v.is<EnumValue>() && v.get<EnumValue>().type == &t) return v;
            // The number is not checked against the enumerators, so a value without a name is
            // accepted and later prints as its number. An EnumValue of a different enumeration
            // ends in the nullopt below.
            if (v.is<int64_t>()) return Value(EnumValue{&t, v.get<int64_t>()});
            return std::nullopt;
        case TypeKind::Ref:
        case TypeKind::Object: {
            if (v.isNone()) return Value(ObjectValue{});
            if (!v.is<ObjectValue>()) return std::nullopt;
            Object* o = v.toObject();
            // A destroyed target is treated like none: the result is an empty reference, not a
            // failed conversion.
            if (!o) return Value(ObjectValue{});
            const TypeInfo& target = t.kind == TypeKind::Ref ? *t.element : t;
            void* c = convertObject(target, o);
            if (!c) return std::nullopt;
            return Value::object(target.toObjectPtr(c));
        }
        // The vector, quaternion and colour kinds need exactly their own alternative; a Vector4 is
        // not taken for a Color, nor a Vector3 for a Vector2.
        case TypeKind::Vec2:
            return v.is<Vector2>() ? std::optional<Value>(v) : std::nullopt;
        case TypeKind::Vec3:
            return v.is<Vector3>() ? std::optional<Value>(v) : std::nullopt;
        case TypeKind::Vec4:
            return v.is<Vector4>() ? std::optional<Value>(v) : std::nullopt;
        case TypeKind::Quat:
            return v.is<Quaternion>() ? std::optional<Value>(v) : std::nullopt;
        case TypeKind::Color:
            return v.is<Color>() ? std::optional<Value>(v) : std::nullopt;
        default:
            return std::nullopt;
    }
}

namespace detail {

TypeInfo& registerNamed(TypeInfo& t, std::type_index, const char* name) {
    auto& r = registry();
    // Registering a type again under a new name must drop the old key while t.name still holds it.
    // The `registered` test matters because a fresh TypeInfo already carries a default name that
    // was never a key of its own.
    if (t.registered && t.name != name) r.byName.erase(t.name);
    t.name = name;
    t.registered = true;
    // If two types register the same name, the later one replaces the earlier in name lookups.
    r.byName[t.name] = &t;
    return t;
}

// Feeds the map typeOf() searches; TypeBuilder::begin() calls it only for types derived from
// Object.
void registerObjectType(std::type_index ti, const TypeInfo* t) {
    registry().objectTypes[ti] = t;
}

}  // namespace detail
}  // namespace reflect
}  // namespace hp
