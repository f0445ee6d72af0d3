#pragma once
// Reflection registry: every component and record type that scene data, event lists, tools or scripts
// reach by name registers its fields, properties, static fields and operations once:
//
//     HP_REFLECT(GameManager)
//         .field("winPanel", &GameManager::winPanel)
//         .op("ActivityComplete", &GameManager::ActivityComplete);
//
// A registration stands at namespace scope in a .cpp file; the programs link the engine and game
// libraries whole, so registrations in files nothing else references are kept.
//
// Instances travel type-erased as `void*` that point at the exact type a TypeInfo describes (never at
// a base sub-object). Object types (GameObject and components) are reached from an `Object*` through
// TypeInfo::fromObject, which performs the checked downcast.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace hp {

class TypeInfo;
class Component;
class GameObject;
class EventList;

enum class TypeKind {
    Void,
    Bool,
    Int,
    Float,
    String,
    Vec2,
    Vec3,
    Vec4,
    Quat,
    Color,
    Enum,
    Record,     ///< plain structure with fields
    Object,     ///< GameObject or a component type
    Ref,        ///< Ref<T> to an object type
    List,       ///< std::vector<T>
    EventList,  ///< authored list of calls
};

/// An enumeration value with its type (reads as its name).
struct EnumValue {
    const TypeInfo* type = nullptr;
    int64_t value = 0;
};
/// A reference to a live object (GameObject or component).
struct ObjectValue {
    ObjectId id;
};
/// A pointer into a live record or list (valid while its owner lives and is not resized).
struct RecordPtr {
    const TypeInfo* type = nullptr;
    void* ptr = nullptr;
};

/// A dynamically typed value read from or written to reflected members.
class Value {
public:
    using Storage = std::variant<std::monostate, bool, int64_t, double, std::string, Vector2, Vector3,
                                 Vector4, Quaternion, Color, EnumValue, ObjectValue, RecordPtr>;
    Value() = default;
    Value(bool v) : v_(v) {}
    Value(int v) : v_(int64_t(v)) {}
    Value(int64_t v) : v_(v) {}
    Value(unsigned v) : v_(int64_t(v)) {}
    Value(uint64_t v) : v_(int64_t(v)) {}
    Value(float v) : v_(double(v)) {}
    Value(double v) : v_(v) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(const Vector2& v) : v_(v) {}
    Value(const Vector3& v) : v_(v) {}
    Value(const Vector4& v) : v_(v) {}
    Value(const Quaternion& v) : v_(v) {}
    Value(const Color& v) : v_(v) {}
    Value(EnumValue v) : v_(v) {}
    Value(ObjectValue v) : v_(v) {}
    Value(RecordPtr v) : v_(v) {}
    static Value object(const Object* o) { return Value(ObjectValue{o ? o->id() : ObjectId{}}); }

    bool isNone() const { return std::holds_alternative<std::monostate>(v_); }
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(v_);
    }
    template <class T>
    const T& get() const {
        return std::get<T>(v_);
    }
    const Storage& storage() const { return v_; }

    /// Numeric views: bool, integer, float and enum values convert; anything else gives nullopt.
    std::optional<int64_t> toInt() const;
    std::optional<double> toFloat() const;
    std::optional<bool> toBool() const;
    /// The live object for an object value (nullptr when none, destroyed or not an object value).
    Object* toObject() const;

    /// Text form used by scripts and logs: true/false, integers, floats (shortest round-trip), strings
    /// as is, vectors "(x, y, z)", enumerations by name, objects by name, empty references "none".
    std::string toString() const;

private:
    Storage v_;
};

/// A member field (address in the instance), a property (getter/setter) or a static of either kind.
struct FieldInfo {
    std::string name;
    const TypeInfo* type = nullptr;
    std::function<void*(void*)> address;              ///< member or static field storage
    std::function<Value(void*)> getter;               ///< property read (instance may be null for statics)
    std::function<bool(void*, const Value&)> setter;  ///< property write; empty when read-only
    bool isStatic = false;
    /// Member fields are authored in scene files and copied by Instantiate; properties are not.
    bool serialized() const { return static_cast<bool>(address) && !isStatic; }
};

/// An operation callable by name with at most one argument.
struct OpInfo {
    std::string name;
    const TypeInfo* param = nullptr;  ///< argument type, or nullptr for none
    bool isStatic = false;
    /// Calls the op on `instance` (ignored for statics). `arg` is null when the op takes none. Returns
    /// nullopt when the argument cannot be converted to the parameter type.
    std::function<std::optional<Value>(void* instance, const Value* arg)> invoke;
};

class TypeInfo {
public:
    std::string name;
    TypeKind kind = TypeKind::Void;
    bool registered = false;  ///< named by a registration (not only used as a field type)
    const TypeInfo* base = nullptr;
    void* (*toBase)(void*) = nullptr;   ///< converts an instance pointer to `base`'s pointer
    const TypeInfo* element = nullptr;  ///< Ref target or List element type

    std::vector<FieldInfo> fields;
    std::vector<FieldInfo> staticFields;
    std::vector<OpInfo> ops;
    std::vector<OpInfo> staticOps;
    std::vector<std::pair<std::string, int64_t>> enumerators;

    /// Named values that are not fields (an animation controller's parameters, say): returns nullopt
    /// when the instance has no such name. Scripts read them like fields.
    std::function<std::optional<Value>(void* instance, std::string_view name)> dynamicGet;

    /// Creates a component of this type (set for instantiable component types).
    std::function<std::unique_ptr<Component>()> create;
    /// Object types: checked downcast from Object* to this type (nullptr when not one).
    void* (*fromObject)(Object*) = nullptr;
    /// Object types: the Object* of an instance pointer.
    Object* (*toObjectPtr)(void*) = nullptr;

    // Value operations (leaf kinds, enums and refs read and write Values; records and lists copy).
    Value (*read)(const void*) = nullptr;
    bool (*write)(void*, const Value&) = nullptr;
    void (*copy)(void* dst, const void* src) = nullptr;
    // Lists.
    size_t (*listSize)(const void*) = nullptr;
    void* (*listAt)(void*, size_t) = nullptr;
    void (*listResize)(void*, size_t) = nullptr;
    // Refs.
    ObjectId (*refGet)(const void*) = nullptr;
    void (*refSet)(void*, ObjectId) = nullptr;

    /// True when this type is `other` or derives from it.
    bool isA(const TypeInfo* other) const;
    /// Finds a field or property by name on this type or a base; `instance` is converted to the
    /// declaring type's pointer (pass nullptr for statics).
    const FieldInfo* findField(std::string_view n, void*& instance) const;
    const FieldInfo* findStaticField(std::string_view n) const;
    /// Ops may be overloaded by argument count: `arity` 0 or 1 picks that overload, -1 the first of the
    /// name.
    const OpInfo* findOp(std::string_view n, void*& instance, int arity = -1) const;
    /// The one-argument op for `arg`: ops of the same name and arity are also told apart by the kind of
    /// the argument as given (a boolean, an integer, a number, a text, an enumerator name), so `Show(true)`
    /// and `Show(3)` reach Show(bool) and Show(float). Without such a match, the first one-argument op of
    /// the name on the closest type that declares one; nullptr when there is none.
    const OpInfo* findOp(std::string_view n, void*& instance, const Value& arg) const;
    const OpInfo* findStaticOp(std::string_view n, int arity = -1) const;
    /// Enumerator by name / name of a value.
    std::optional<int64_t> enumValue(std::string_view n) const;
    std::string enumName(int64_t v) const;

    bool isComponentType() const;
};

/// The registry of named types.
namespace reflect {
/// A type by its registered name, or nullptr.
const TypeInfo* find(std::string_view name);
/// The registered type of a live object (its most derived registered type).
const TypeInfo* typeOf(const Object& o);
/// All registered types (tools list them).
std::vector<const TypeInfo*> all();
/// Writes `v` into a Ref field of type `refType` at `p`, converting as scene data does: a GameObject
/// given for a component reference resolves to its first component of that type, a component given for
/// a GameObject reference to its object. Returns false when the target does not fit.
bool assignRef(const TypeInfo& refType, void* p, Object* target);
/// Converts `target` to the object type `t` (same rules as assignRef); nullptr when it does not fit.
void* convertObject(const TypeInfo& t, Object* target);
/// Converts a Value to the given type's Value form for an op argument or a write (numbers between
/// int/float/bool, enum names, object references by the rules of assignRef). nullopt when impossible.
std::optional<Value> coerce(const TypeInfo& t, const Value& v);

namespace detail {
TypeInfo& registerNamed(TypeInfo& t, std::type_index ti, const char* name);
void registerObjectType(std::type_index ti, const TypeInfo* t);
}  // namespace detail
}  // namespace reflect

// ---------------------------------------------------------------------------------------------------
// Compile-time mapping from C++ types to TypeInfo.

template <class T>
class Ref;

namespace reflect::detail {
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Element = T;
};
template <class T>
void fillType(TypeInfo& t);
}  // namespace reflect::detail

/// The TypeInfo for T (created on first use; filled further when T registers).
template <class T>
const TypeInfo* TypeOf() {
    static TypeInfo* info = [] {
        static TypeInfo storage;
        reflect::detail::fillType<T>(storage);
        return &storage;
    }();
    return info;
}
template <class T>
TypeInfo& MutableTypeOf() {
    return const_cast<TypeInfo&>(*TypeOf<T>());
}

namespace reflect::detail {

template <class T>
Value readValue(const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        return Value(v);
    } else if constexpr (std::is_enum_v<T>) {
        return Value(EnumValue{TypeOf<T>(), static_cast<int64_t>(v)});
    } else if constexpr (std::is_integral_v<T>) {
        return Value(static_cast<int64_t>(v));
    } else if constexpr (std::is_floating_point_v<T>) {
        return Value(static_cast<double>(v));
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, Vector2> ||
                         std::is_same_v<T, Vector3> || std::is_same_v<T, Vector4> ||
                         std::is_same_v<T, Quaternion> || std::is_same_v<T, Color>) {
        return Value(v);
    } else if constexpr (IsRef<T>::value) {
        return Value(ObjectValue{v.id()});
    } else if constexpr (std::is_pointer_v<T> &&
                         std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<T>>>) {
        return Value::object(v);
    } else if constexpr (std::is_base_of_v<Object, T>) {
        return Value::object(&v);
    } else if constexpr (std::is_pointer_v<T> &&
                         std::is_class_v<std::remove_cv_t<std::remove_pointer_t<T>>>) {
        // A pointer to a record (a property exposing an owned plain record): reads as that record, or
        // none when null.
        using P = std::remove_cv_t<std::remove_pointer_t<T>>;
        return Value(RecordPtr{TypeOf<P>(), const_cast<P*>(v)});
    } else {
        return Value(RecordPtr{TypeOf<T>(), const_cast<T*>(&v)});
    }
}

template <class T>
bool writeValue(T& dst, const Value& v) {
    if constexpr (std::is_same_v<T, bool>) {
        auto b = v.toBool();
        if (!b) return false;
        dst = *b;
        return true;
    } else if constexpr (std::is_enum_v<T>) {
        if (v.is<std::string>()) {
            auto e = TypeOf<T>()->enumValue(v.get<std::string>());
            if (!e) return false;
            dst = static_cast<T>(*e);
            return true;
        }
        auto i = v.toInt();
        if (!i) return false;
        dst = static_cast<T>(*i);
        return true;
    } else if constexpr (std::is_integral_v<T>) {
        auto i = v.toInt();
        if (!i) return false;
        dst = static_cast<T>(*i);
        return true;
    } else if constexpr (std::is_floating_point_v<T>) {
        auto f = v.toFloat();
        if (!f) return false;
        dst = static_cast<T>(*f);
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!v.is<std::string>()) return false;
        dst = v.get<std::string>();
        return true;
    } else if constexpr (std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> ||
                         std::is_same_v<T, Vector4> || std::is_same_v<T, Quaternion> ||
                         std::is_same_v<T, Color>) {
        if (!v.is<T>()) return false;
        dst = v.get<T>();
        return true;
    } else if constexpr (IsRef<T>::value) {
        if (v.isNone()) {
            dst.reset();
            return true;
        }
        if (!v.is<ObjectValue>()) return false;
        Object* o = v.toObject();
        if (!o) {
            dst.reset();
            return true;
        }
        return assignRef(*TypeOf<T>(), &dst, o);
    } else {
        return false;
    }
}

template <class T>
void fillType(TypeInfo& t) {
    t.name = typeid(T).name();
    if constexpr (std::is_same_v<T, void>) {
        t.kind = TypeKind::Void;
        return;
    } else {
        if constexpr (std::is_copy_assignable_v<T>) {
            t.copy = [](void* d, const void* s) { *static_cast<T*>(d) = *static_cast<const T*>(s); };
        }
        if constexpr (std::is_same_v<T, bool>) {
            t.kind = TypeKind::Bool;
            t.name = "bool";
        } else if constexpr (std::is_enum_v<T>) {
            t.kind = TypeKind::Enum;
        } else if constexpr (std::is_integral_v<T>) {
            t.kind = TypeKind::Int;
            t.name = "int";
        } else if constexpr (std::is_floating_point_v<T>) {
            t.kind = TypeKind::Float;
            t.name = "float";
        } else if constexpr (std::is_same_v<T, std::string>) {
            t.kind = TypeKind::String;
            t.name = "string";
        } else if constexpr (std::is_same_v<T, Vector2>) {
            t.kind = TypeKind::Vec2;
            t.name = "Vector2";
        } else if constexpr (std::is_same_v<T, Vector3>) {
            t.kind = TypeKind::Vec3;
            t.name = "Vector3";
        } else if constexpr (std::is_same_v<T, Vector4>) {
            t.kind = TypeKind::Vec4;
            t.name = "Vector4";
        } else if constexpr (std::is_same_v<T, Quaternion>) {
            t.kind = TypeKind::Quat;
            t.name = "Quaternion";
        } else if constexpr (std::is_same_v<T, Color>) {
            t.kind = TypeKind::Color;
            t.name = "Color";
        } else if constexpr (IsRef<T>::value) {
            using Target = typename IsRef<T>::Target;
            t.kind = TypeKind::Ref;
            t.element = TypeOf<Target>();
            t.refGet = [](const void* p) { return static_cast<const T*>(p)->id(); };
            t.refSet = [](void* p, ObjectId id) { *static_cast<T*>(p) = T::fromId(id); };
        } else if constexpr (IsVector<T>::value) {
            using E = typename IsVector<T>::Element;
            t.kind = TypeKind::List;
            t.element = TypeOf<E>();
            t.listSize = [](const void* p) { return static_cast<const T*>(p)->size(); };
            t.listAt = [](void* p, size_t i) -> void* {
                if constexpr (std::is_same_v<E, bool>) {
                    (void)p;
                    (void)i;
                    return nullptr;  // vector<bool> has no addressable elements
                } else {
                    return &(*static_cast<T*>(p))[i];
                }
            };
            if constexpr (std::is_default_constructible_v<E>) {
                t.listResize = [](void* p, size_t n) { static_cast<T*>(p)->resize(n); };
            }
        } else if constexpr (std::is_base_of_v<EventList, T>) {  // typed lists (EventListOf<T>) too
            t.kind = TypeKind::EventList;
            t.name = "EventList";
        } else if constexpr (std::is_base_of_v<Object, T>) {
            t.kind = TypeKind::Object;
            t.fromObject = [](Object* o) -> void* { return dynamic_cast<T*>(o); };
            t.toObjectPtr = [](void* p) -> Object* { return static_cast<T*>(p); };
        } else if constexpr (std::is_class_v<T>) {
            t.kind = TypeKind::Record;
        }
        if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T> || std::is_enum_v<T> ||
                      std::is_same_v<T, std::string> || std::is_same_v<T, Vector2> ||
                      std::is_same_v<T, Vector3> || std::is_same_v<T, Vector4> ||
                      std::is_same_v<T, Quaternion> || std::is_same_v<T, Color> || IsRef<T>::value) {
            t.read = [](const void* p) { return readValue(*static_cast<const T*>(p)); };
            t.write = [](void* p, const Value& v) { return writeValue(*static_cast<T*>(p), v); };
        }
    }
}

// ---- op argument conversion ----
template <class A>
struct ArgTraits {
    using Decayed = std::remove_cv_t<std::remove_reference_t<A>>;
    static constexpr bool isObjectRef = std::is_lvalue_reference_v<A> && std::is_base_of_v<Object, Decayed>;
    static constexpr bool isObjectPtr =
        std::is_pointer_v<Decayed> &&
        std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<Decayed>>>;
    // The TypeInfo that describes the argument to callers.
    static const TypeInfo* type() {
        if constexpr (isObjectRef) {
            return TypeOf<Ref<Decayed>>();
        } else if constexpr (isObjectPtr) {
            return TypeOf<Ref<std::remove_cv_t<std::remove_pointer_t<Decayed>>>>();
        } else {
            return TypeOf<Decayed>();
        }
    }
};

/// Holds a converted argument for the duration of a call.
template <class A>
struct ArgHolder {
    using Tr = ArgTraits<A>;
    using D = typename Tr::Decayed;
    bool ok = false;
    std::conditional_t<Tr::isObjectRef, D*, D> value{};

    explicit ArgHolder(const Value& v) {
        if constexpr (Tr::isObjectRef) {
            value = static_cast<D*>(convertObject(*TypeOf<D>(), v.toObject()));
            ok = value != nullptr;
        } else if constexpr (Tr::isObjectPtr) {
            using P = std::remove_cv_t<std::remove_pointer_t<D>>;
            Object* o = v.toObject();
            value = o ? static_cast<P*>(convertObject(*TypeOf<P>(), o)) : nullptr;
            // None or a destroyed object passes nullptr; a live object that neither is nor has a P does
            // not fit.
            ok = v.isNone() || (v.is<ObjectValue>() && (!o || value));
        } else {
            auto c = coerce(*TypeOf<D>(), v);
            ok = c && writeValue(value, *c);
        }
    }
    decltype(auto) get() {
        if constexpr (Tr::isObjectRef) {
            return static_cast<A>(*value);
        } else {
            return static_cast<A>(value);
        }
    }
};

template <class R, class Fn>
std::optional<Value> callAndWrap(Fn&& fn) {
    if constexpr (std::is_void_v<R>) {
        fn();
        return Value();
    } else {
        using D = std::remove_cv_t<std::remove_reference_t<R>>;
        if constexpr (std::is_arithmetic_v<D> || std::is_enum_v<D> || std::is_same_v<D, std::string> ||
                      IsRef<D>::value || std::is_same_v<D, Vector3> || std::is_same_v<D, Vector2> ||
                      std::is_same_v<D, Vector4> || std::is_same_v<D, Quaternion> ||
                      std::is_same_v<D, Color> ||
                      (std::is_pointer_v<D> && std::is_base_of_v<Object, std::remove_pointer_t<D>>)) {
            return readValue<D>(fn());
        } else {
            fn();
            return Value();
        }
    }
}

template <class C, class R, class... A, class F>
OpInfo makeOp(const char* name, F f) {
    static_assert(sizeof...(A) <= 1, "reflected operations take at most one argument");
    OpInfo op;
    op.name = name;
    if constexpr (sizeof...(A) == 1) {
        op.param = (ArgTraits<A>::type(), ...);
        op.invoke = [f](void* inst, const Value* arg) -> std::optional<Value> {
            if (!arg) return std::nullopt;
            return [&]<class A0>(std::type_identity<A0>) -> std::optional<Value> {
                ArgHolder<A0> h(*arg);
                if (!h.ok) return std::nullopt;
                return callAndWrap<R>([&]() -> decltype(auto) { return f(static_cast<C*>(inst), h.get()); });
            }(std::type_identity<A>{}...);
        };
    } else {
        op.invoke = [f](void* inst, const Value*) -> std::optional<Value> {
            return callAndWrap<R>([&]() -> decltype(auto) { return f(static_cast<C*>(inst)); });
        };
    }
    return op;
}

template <class T>
using GetterResult = std::remove_cv_t<std::remove_reference_t<T>>;

}  // namespace reflect::detail

/// Fluent registration of a type. Use through HP_REFLECT / HP_REFLECT_NAMED / HP_ENUM.
template <class T>
class TypeBuilder {
public:
    static TypeBuilder& begin(const char* name) {
        static TypeBuilder builder;
        TypeInfo& t = MutableTypeOf<T>();
        reflect::detail::registerNamed(t, typeid(T), name);
        if constexpr (std::is_base_of_v<Object, T>) {
            reflect::detail::registerObjectType(typeid(T), &t);
            // Default base for component types; a .base<B>() in the registration names a closer one.
            if constexpr (std::is_base_of_v<Behaviour, T> && !std::is_same_v<Behaviour, T>) {
                if (!t.base) builder.template base<Behaviour>();
            } else if constexpr (std::is_base_of_v<Component, T> && !std::is_same_v<Component, T>) {
                if (!t.base) builder.template base<Component>();
            }
            if constexpr (std::is_base_of_v<Component, T> && std::is_default_constructible_v<T> &&
                          !std::is_abstract_v<T>) {
                t.create = [] { return std::unique_ptr<Component>(new T()); };
            }
        }
        return builder;
    }

    /// Declares the registered base class whose fields and ops this type inherits.
    template <class B>
    TypeBuilder& base() {
        static_assert(std::is_base_of_v<B, T>);
        TypeInfo& t = MutableTypeOf<T>();
        t.base = TypeOf<B>();
        t.toBase = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
        return *this;
    }

    /// A data member (authored in scene files, copied by Instantiate, read and written by scripts).
    template <class F, class C>
    TypeBuilder& field(const char* name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = name;
        f.type = TypeOf<F>();
        f.address = [member](void* p) -> void* { return &(static_cast<T*>(p)->*member); };
        MutableTypeOf<T>().fields.push_back(std::move(f));
        return *this;
    }

    /// A computed property: `get(T&) -> R`, optional `set(T&, V)`. Not authored in scene files. A getter
    /// returning a pointer to a plain record (an owned sub-record) reads as that record, or none when null.
    template <class G>
    TypeBuilder& property(const char* name, G get) {
        return propertyImpl(name, get, nullptr);
    }
    template <class G, class S>
    TypeBuilder& property(const char* name, G get, S set) {
        return propertyImpl(name, get, set);
    }

    /// A static variable of the class, reachable as `Type::name`.
    template <class F>
    TypeBuilder& staticField(const char* name, F* address) {
        FieldInfo f;
        f.name = name;
        f.type = TypeOf<std::remove_cv_t<F>>();
        f.isStatic = true;
        f.address = [address](void*) -> void* { return const_cast<std::remove_cv_t<F>*>(address); };
        MutableTypeOf<T>().staticFields.push_back(std::move(f));
        return *this;
    }

    /// A static property: `get() -> R`, optional `set(V)`.
    template <class G>
    TypeBuilder& staticProperty(const char* name, G get) {
        return staticPropertyImpl(name, get, nullptr);
    }
    template <class G, class S>
    TypeBuilder& staticProperty(const char* name, G get, S set) {
        return staticPropertyImpl(name, get, set);
    }

    /// A member operation with at most one argument.
    template <class R, class C, class... A>
    TypeBuilder& op(const char* name, R (C::*fn)(A...)) {
        static_assert(std::is_base_of_v<C, T>);
        auto f = [fn](T* self, auto&&... a) -> decltype(auto) {
            return (static_cast<C*>(self)->*fn)(std::forward<decltype(a)>(a)...);
        };
        MutableTypeOf<T>().ops.push_back(reflect::detail::makeOp<T, R, A...>(name, f));
        return *this;
    }
    template <class R, class C, class... A>
    TypeBuilder& op(const char* name, R (C::*fn)(A...) const) {
        static_assert(std::is_base_of_v<C, T>);
        auto f = [fn](T* self, auto&&... a) -> decltype(auto) {
            return (static_cast<const C*>(self)->*fn)(std::forward<decltype(a)>(a)...);
        };
        MutableTypeOf<T>().ops.push_back(reflect::detail::makeOp<T, R, A...>(name, f));
        return *this;
    }

    /// A static operation with at most one argument.
    template <class R, class... A>
    TypeBuilder& staticOp(const char* name, R (*fn)(A...)) {
        auto f = [fn](T*, auto&&... a) -> decltype(auto) { return fn(std::forward<decltype(a)>(a)...); };
        OpInfo op = reflect::detail::makeOp<T, R, A...>(name, f);
        op.isStatic = true;
        MutableTypeOf<T>().staticOps.push_back(std::move(op));
        return *this;
    }

    /// Named values beyond the fields: `get(T&, name) -> std::optional<Value>`.
    template <class G>
    TypeBuilder& dynamic(G get) {
        MutableTypeOf<T>().dynamicGet = [get](void* p, std::string_view name) -> std::optional<Value> {
            return get(*static_cast<T*>(p), name);
        };
        return *this;
    }

    /// An enumerator (for enum types).
    TypeBuilder& value(const char* name, T v) {
        static_assert(std::is_enum_v<T>);
        MutableTypeOf<T>().enumerators.emplace_back(name, static_cast<int64_t>(v));
        return *this;
    }

private:
    template <class G, class S>
    TypeBuilder& propertyImpl(const char* name, G get, S set) {
        using R = reflect::detail::GetterResult<std::invoke_result_t<G, T&>>;
        FieldInfo f;
        f.name = name;
        f.type = TypeOf<R>();
        f.getter = [get](void* p) -> Value {
            return reflect::detail::readValue<R>(get(*static_cast<T*>(p)));
        };
        if constexpr (!std::is_same_v<S, std::nullptr_t>) {
            f.setter = [set](void* p, const Value& v) -> bool {
                R tmp{};
                auto c = reflect::coerce(*TypeOf<R>(), v);
                if (!c || !reflect::detail::writeValue(tmp, *c)) return false;
                set(*static_cast<T*>(p), tmp);
                return true;
            };
        }
        MutableTypeOf<T>().fields.push_back(std::move(f));
        return *this;
    }
    template <class G, class S>
    TypeBuilder& staticPropertyImpl(const char* name, G get, S set) {
        using R = reflect::detail::GetterResult<std::invoke_result_t<G>>;
        FieldInfo f;
        f.name = name;
        f.type = TypeOf<R>();
        f.isStatic = true;
        f.getter = [get](void*) -> Value { return reflect::detail::readValue<R>(get()); };
        if constexpr (!std::is_same_v<S, std::nullptr_t>) {
            f.setter = [set](void*, const Value& v) -> bool {
                R tmp{};
                auto c = reflect::coerce(*TypeOf<R>(), v);
                if (!c || !reflect::detail::writeValue(tmp, *c)) return false;
                set(tmp);
                return true;
            };
        }
        MutableTypeOf<T>().staticFields.push_back(std::move(f));
        return *this;
    }
};

#define HP_REFLECT_CAT2(a, b) a##b
#define HP_REFLECT_CAT(a, b) HP_REFLECT_CAT2(a, b)
/// Registers type T under its own spelling.
#define HP_REFLECT(T) \
    [[maybe_unused]] static auto& HP_REFLECT_CAT(hp_reflect_, __COUNTER__) = ::hp::TypeBuilder<T>::begin(#T)
/// Registers type T under the given name (for engine types living in a namespace).
#define HP_REFLECT_NAMED(T, NAME) \
    [[maybe_unused]] static auto& HP_REFLECT_CAT(hp_reflect_, __COUNTER__) = ::hp::TypeBuilder<T>::begin(NAME)
/// Registers an enumeration; chain `.value("NAME", E::NAME)`.
#define HP_ENUM(E) HP_REFLECT(E)
#define HP_ENUM_NAMED(E, NAME) HP_REFLECT_NAMED(E, NAME)

}  // namespace hp
