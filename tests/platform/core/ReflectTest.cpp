// The reflection registry: fields of every kind, properties, statics, operations, conversions, and event
// lists calling through it.

#include "platform/core/Reflect.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/EventList.h"
#include "platform/core/GameObject.h"
#include "platform/time/Time.h"
#include "support/EngineFixture.h"

namespace hp {
namespace {

// Checks that a component's members can be found, read, written and called by name through the
// reflection registry. The sample types are registered at namespace scope; the fixture then finds
// the subject's type by name and builds live objects to work on. Its helpers look a member up,
// convert the incoming Value and reach the member through an untyped instance pointer, and the
// tests compare the outcome with the real C++ members. Setter-style ops only record their argument
// as text in `last`, so a refused call shows up as text that did not change. The final test drives
// the same lookups through an event list, where targets are held by id.
enum class ReflectMood { Calm, Alert, Panic };

// A plain record rather than a component. The subject holds it both directly and as a vector
// element, which lets the tests check that both uses share one type description.
struct ReflectSpot {
    int weight = 0;
    Vector3 offset{0.0f};
    Ref<GameObject> who;
};

// Lives on a different object from the subject, so reference arguments have to be resolved across
// objects. `hits` counts the Hit calls that really ran.
class ReflectOther : public Behaviour {
public:
    int hits = 0;
};

// Registered on its own; the subject's registration names it as a base, and that is how
// `baseCount` and `BaseBump` are reached by name on a subject.
class ReflectBase : public Behaviour {
public:
    int baseCount = 0;
    void BaseBump() { ++baseCount; }
};

// Comes first among the subject's bases, so the registered base sits at an offset inside the subject and
// every conversion to it must adjust the pointer.
struct ReflectPadding {
    // The virtual destructor matters for the layout: under the common C++ ABIs a first base
    // without virtual functions would let the polymorphic ReflectBase move to offset zero, and the
    // pointer adjustment would go untested.
    virtual ~ReflectPadding() = default;
    // Known nonzero values, so a write that lands here by mistake can be noticed; the field test
    // checks the first one.
    double padding[3] = {1, 2, 3};
};

class ReflectSubject : public ReflectPadding, public ReflectBase {
public:
    int count = 0;
    float speed = 0.0f;
    bool flag = false;
    std::string label;
    ReflectMood mood = ReflectMood::Calm;
    Vector3 dir{0.0f};
    Color tint;
    Ref<GameObject> target;
    Ref<ReflectOther> other;
    std::vector<int> numbers;
    ReflectSpot spot;
    std::vector<ReflectSpot> spots;
    EventList onFire;
    // Shared by all subjects and not reset by the fixture, so a test must set it before relying on
    // its value.
    static int created;

    std::string last;  // what the last op received
    void Ping() { last = "Ping()"; }
    // Records the call and leaves `count` alone, so `count` changes only through field writes, the
    // `doubled` property or a test's direct assignment.
    void SetCount(int v) { last = "SetCount(" + std::to_string(v) + ")"; }
    // Formats through Value so that 3 is recorded as "3"; std::to_string would give "3.000000" and
    // miss the expected text.
    void SetSpeed(float v) { last = "SetSpeed(" + Value(v).toString() + ")"; }
    void SetFlag(bool v) { last = std::string("SetFlag(") + (v ? "true" : "false") + ")"; }
    void SetLabel(const std::string& v) { last = "SetLabel(" + v + ")"; }
    // Records the number behind the enumerator, so Panic gives "SetMood(2)" whether the argument
    // came in as a name or as a number.
    void SetMood(ReflectMood v) { last = "SetMood(" + std::to_string(static_cast<int>(v)) + ")"; }
    void SetDir(Vector3 v) { last = "SetDir(" + Value(v).toString() + ")"; }
    void SetTint(Color c) { last = "SetTint(" + Value(c).toString() + ")"; }
    void AimAt(GameObject* o) { last = "AimAt(" + (o ? o->name() : std::string("null")) + ")"; }
    // A reference parameter has no null form, so an empty value must be refused before the call;
    // compare Poke, which takes a pointer and accepts it.
    void Hit(ReflectOther& o) { last = "Hit(" + o.name() + ")", ++o.hits; }
    // Null is a valid argument here, but an object without a ReflectOther is still refused and not
    // turned into null.
    void Poke(ReflectOther* o) { last = "Poke(" + (o ? o->name() : std::string("null")) + ")"; }
    void Follow(Ref<GameObject> o) { last = "Follow(" + (o ? o->name() : std::string("none")) + ")"; }
    int GetCount() const { return count; }
    // Appends w = 1 to `dir`, so (1, 2, 3) comes back as (1, 2, 3, 1). It covers a return type
    // that none of the subject's fields has.
    Vector4 GetPlane() const { return {dir, 1.0f}; }
    static void ResetCreated() { created = 0; }
    static void SetCreated(int v) { created = v; }
};
int ReflectSubject::created = 0;

// The names are what text converts from and what values print as: "Alert" becomes 1, and 2 prints
// as "Panic".
HP_ENUM(ReflectMood)
    .value("Calm", ReflectMood::Calm)
    .value("Alert", ReflectMood::Alert)
    .value("Panic", ReflectMood::Panic);
HP_REFLECT(ReflectSpot)
    .field("weight", &ReflectSpot::weight)
    .field("offset", &ReflectSpot::offset)
    .field("who", &ReflectSpot::who);
HP_REFLECT(ReflectOther).field("hits", &ReflectOther::hits);
HP_REFLECT(ReflectBase).field("baseCount", &ReflectBase::baseCount).op("BaseBump", &ReflectBase::BaseBump);
// `doubled` stores nothing itself: writing 8 puts 4 in `count`, and writing 9 does too because the
// division is integral, so it then reads back as 8. `summary` is given no setter, which makes it
// read-only. The `base` entry is what lets lookups on this type continue into ReflectBase.
HP_REFLECT(ReflectSubject)
    .base<ReflectBase>()
    .field("count", &ReflectSubject::count)
    .field("speed", &ReflectSubject::speed)
    .field("flag", &ReflectSubject::flag)
    .field("label", &ReflectSubject::label)
    .field("mood", &ReflectSubject::mood)
    .field("dir", &ReflectSubject::dir)
    .field("tint", &ReflectSubject::tint)
    .field("target", &ReflectSubject::target)
    .field("other", &ReflectSubject::other)
    .field("numbers", &ReflectSubject::numbers)
    .field("spot", &ReflectSubject::spot)
    .field("spots", &ReflectSubject::spots)
    .field("onFire", &ReflectSubject::onFire)
    .property(
        "doubled", [](ReflectSubject& s) { return s.count * 2; },
        [](ReflectSubject& s, int v) { s.count = v / 2; })
    .property("summary", [](ReflectSubject& s) { return s.label + "#" + std::to_string(s.count); })
    .staticField("created", &ReflectSubject::created)
    .op("Ping", &ReflectSubject::Ping)
    .op("SetCount", &ReflectSubject::SetCount)
    .op("SetSpeed", &ReflectSubject::SetSpeed)
    .op("SetFlag", &ReflectSubject::SetFlag)
    .op("SetLabel", &ReflectSubject::SetLabel)
    .op("SetMood", &ReflectSubject::SetMood)
    .op("SetDir", &ReflectSubject::SetDir)
    .op("SetTint", &ReflectSubject::SetTint)
    .op("AimAt", &ReflectSubject::AimAt)
    .op("Hit", &ReflectSubject::Hit)
    .op("Poke", &ReflectSubject::Poke)
    .op("Follow", &ReflectSubject::Follow)
    .op("GetCount", &ReflectSubject::GetCount)
    .op("GetPlane", &ReflectSubject::GetPlane)
    .staticOp("ResetCreated", &ReflectSubject::ResetCreated)
    .staticOp("SetCreated", &ReflectSubject::SetCreated);

// Holds one subject, one object with a ReflectOther and one object with neither, which between
// them cover the fitting and non-fitting object arguments. The helpers reach members only by name,
// while the tests also look at the C++ members directly.
class ReflectTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        type = reflect::find("ReflectSubject");
        // A fatal failure here keeps the test body from running; the helpers below dereference
        // `type` without checking it.
        ASSERT_NE(type, nullptr);
        subjectObject = &GameObject::Create("Subject");
        subject = &subjectObject->AddComponent<ReflectSubject>();
        otherObject = &GameObject::Create("OtherHolder");
        otherComp = &otherObject->AddComponent<ReflectOther>();
        // Has neither a ReflectSubject nor a ReflectOther, so it serves as the object that does
        // not fit a component reference.
        plain = &GameObject::Create("Plain");
    }
    // The accessors take void*, which the compiler cannot adjust for base classes, so the type
    // itself must turn the component pointer into the instance pointer it expects.
    void* instance() const { return type->fromObject(subject); }
    // Writes `v` into a field the way event lists and scripts do; false when it does not fit.
    bool write(const char* field, const Value& v) {
        void* inst = instance();
        const FieldInfo* f = type->findField(field, inst);
        if (!f) return false;
        // Properties have no storage of their own to write to. The setter gets the unconverted
        // value and reports itself whether it fitted.
        if (f->setter) return f->setter(inst, v);
        // The result is empty when the value does not fit, and the && below then skips the write,
        // so the old content stays.
        auto c = reflect::coerce(*f->type, v);
        return c && f->type->write(f->address(inst), *c);
    }
    // Returns the member as text, from the getter for a property and from memory otherwise. Not
    // usable on lists, whose type has no `read` function.
    std::string read(const char* field) {
        void* inst = instance();
        const FieldInfo* f = type->findField(field, inst);
        if (!f) return "<no field>";
        return (f->getter ? f->getter(inst) : f->type->read(f->address(inst))).toString();
    }
    // A null `arg` means no argument at all, which differs from a pointer to an empty Value, the
    // "none" object. An empty result means the op refused the call; an op returning void still
    // gives a non-empty one.
    std::optional<Value> call(const char* op, const Value* arg) {
        void* inst = instance();
        const OpInfo* o = type->findOp(op, inst);
        // Not an empty result, so a misspelt op name cannot pass for a refused call in the table
        // test.
        if (!o) return Value("<no op>");
        return o->invoke(inst, arg);
    }

    // Plain pointers that the fixture does not delete. SetUp assigns them anew for each test.
    const TypeInfo* type = nullptr;
    GameObject* subjectObject = nullptr;
    ReflectSubject* subject = nullptr;
    GameObject* otherObject = nullptr;
    ReflectOther* otherComp = nullptr;
    GameObject* plain = nullptr;
};

TEST_F(ReflectTest, FieldsOfEachKindWriteAndReadBack) {
    struct Case {
        const char* field;
        TypeKind kind;
        Value in;
        std::string out;
    };
    // The rows run in order on one subject, so the last row for a field decides its final value:
    // `count` takes 7, then 4.0, and ends as 4.
    const Case cases[] = {
        {"count", TypeKind::Int, Value(7), "7"},
        {"count", TypeKind::Int, Value(4.0), "4"},
        {"speed", TypeKind::Float, Value(2.5), "2.5"},
        {"speed", TypeKind::Float, Value(3), "3"},
        {"flag", TypeKind::Bool, Value(true), "true"},
        {"label", TypeKind::String, Value("hello"), "hello"},
        {"mood", TypeKind::Enum, Value("Alert"), "Alert"},
        {"dir", TypeKind::Vec3, Value(Vector3(1, 2, 3)), "(1, 2, 3)"},
        {"tint", TypeKind::Color, Value(Color{1, 0, 0.5f, 1}), "RGBA(1, 0, 0.5, 1)"},
        {"target", TypeKind::Ref, Value::object(plain), "Plain"},
        {"other", TypeKind::Ref, Value::object(otherObject), "OtherHolder"},  // the object's ReflectOther
        {"baseCount", TypeKind::Int, Value(3), "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        void* inst = instance();
        const FieldInfo* f = type->findField(c.field, inst);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->type->kind, c.kind);
        EXPECT_TRUE(f->serialized());
        EXPECT_TRUE(write(c.field, c.in));
        EXPECT_EQ(read(c.field), c.out);
    }
    // Reads the members directly, because a write and a read that shared the same wrong address
    // would still agree with each other in the loop above.
    EXPECT_EQ(subject->count, 4);
    EXPECT_EQ(subject->mood, ReflectMood::Alert);
    EXPECT_EQ(subject->dir, Vector3(1, 2, 3));
    EXPECT_EQ(subject->target.get(), plain);
    EXPECT_EQ(subject->other.get(), otherComp);
    EXPECT_EQ(subject->baseCount, 3) << "the base's field is reached through the adjusted pointer";
    EXPECT_EQ(subject->padding[0], 1.0) << "the padding base is untouched";

    // Values that do not fit leave the field as it was.
    EXPECT_FALSE(write("count", Value(2.5)));
    EXPECT_FALSE(write("count", Value("seven")));
    EXPECT_FALSE(write("mood", Value("Bored")));
    // `plain` has no ReflectOther, so there is no component for the reference to resolve to.
    EXPECT_FALSE(write("other", Value::object(plain)));
    // Numbers are not turned into text, although 5 could be printed.
    EXPECT_FALSE(write("label", Value(5)));
    EXPECT_EQ(subject->count, 4);
    EXPECT_EQ(subject->other.get(), otherComp);
    // An empty value does fit a reference: it clears it, which reads back as "none".
    EXPECT_TRUE(write("other", Value()));
    EXPECT_EQ(read("other"), "none");
    void* inst = instance();
    EXPECT_EQ(type->findField("nothing", inst), nullptr);
}

TEST_F(ReflectTest, ListsRecordsAndEventListsDescribeTheirShape) {
    void* inst = instance();
    const FieldInfo* numbers = type->findField("numbers", inst);
    ASSERT_NE(numbers, nullptr);
    ASSERT_EQ(numbers->type->kind, TypeKind::List);
    EXPECT_EQ(numbers->type->element->kind, TypeKind::Int);
    // This is the address of the vector itself; the list functions take it, and `listAt` then
    // gives the address of one element for the element type to write.
    void* list = numbers->address(inst);
    // New elements start at zero, so writing 5 at index 1 gives {0, 5, 0}.
    numbers->type->listResize(list, 3);
    EXPECT_TRUE(numbers->type->element->write(numbers->type->listAt(list, 1), Value(5)));
    EXPECT_EQ(subject->numbers, (std::vector<int>{0, 5, 0}));
    EXPECT_EQ(numbers->type->listSize(list), 3u);
    EXPECT_EQ(numbers->type->read, nullptr) << "lists are not leaf values";

    const FieldInfo* spot = type->findField("spot", inst);
    ASSERT_EQ(spot->type->kind, TypeKind::Record);
    // Compares pointers: the field's type is the registered description itself, not an equal copy.
    EXPECT_EQ(spot->type, reflect::find("ReflectSpot"));
    // The record's address becomes the instance for the next lookup, which is how a nested member
    // is reached one level at a time.
    void* rec = spot->address(inst);
    const FieldInfo* weight = spot->type->findField("weight", rec);
    ASSERT_NE(weight, nullptr);
    weight->type->write(weight->address(rec), Value(9));
    EXPECT_EQ(subject->spot.weight, 9);

    const FieldInfo* spots = type->findField("spots", inst);
    ASSERT_EQ(spots->type->kind, TypeKind::List);
    EXPECT_EQ(spots->type->element, spot->type);
    EXPECT_EQ(type->findField("onFire", inst)->type->kind, TypeKind::EventList);
}

TEST_F(ReflectTest, PropertiesAndStaticsGoThroughTheirAccessors) {
    // With 5 here `doubled` reads 10; writing 8 then stores 4, and `summary` becomes "s#4".
    subject->count = 5;
    subject->label = "s";
    EXPECT_EQ(read("doubled"), "10");
    EXPECT_TRUE(write("doubled", Value(8)));
    EXPECT_EQ(subject->count, 4);
    EXPECT_EQ(read("summary"), "s#4");
    void* inst = instance();
    const FieldInfo* summary = type->findField("summary", inst);
    EXPECT_FALSE(summary->setter) << "a getter-only property is read-only";
    EXPECT_FALSE(summary->serialized());

    // Engine properties of the base chain (Component) work on the subject too.
    EXPECT_EQ(read("enabled"), "true");
    EXPECT_TRUE(write("enabled", Value(false)));
    EXPECT_FALSE(subject->enabled());
    EXPECT_EQ(read("gameObject"), "Subject");

    const FieldInfo* created = type->findStaticField("created");
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->isStatic);
    EXPECT_FALSE(created->serialized());
    // A static field needs no instance, so null is passed where an instance field would need the
    // object.
    EXPECT_TRUE(created->type->write(created->address(nullptr), Value(12)));
    EXPECT_EQ(ReflectSubject::created, 12);
    EXPECT_EQ(type->findField("created", inst), nullptr) << "statics are not instance fields";

    const OpInfo* reset = type->findStaticOp("ResetCreated");
    ASSERT_NE(reset, nullptr);
    // True means the call was accepted; the op itself returns nothing.
    EXPECT_TRUE(reset->invoke(nullptr, nullptr));
    EXPECT_EQ(ReflectSubject::created, 0);
    // Arguments are passed by address, so the value needs a named variable.
    Value seven(7);
    EXPECT_TRUE(type->findStaticOp("SetCreated")->invoke(nullptr, &seven));
    EXPECT_EQ(ReflectSubject::created, 7);
    Value text("x");
    EXPECT_FALSE(type->findStaticOp("SetCreated")->invoke(nullptr, &text));

    const FieldInfo* timeScale = reflect::find("Time")->findStaticField("timeScale");
    ASSERT_NE(timeScale, nullptr);
    // `timeScale` is a static property, so its setter and getter are called with a null instance,
    // and the setter takes the double as it is.
    EXPECT_TRUE(timeScale->setter(nullptr, Value(0.5)));
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    EXPECT_EQ(timeScale->getter(nullptr).toString(), "0.5");
}

TEST_F(ReflectTest, OpsTakeNoneOrOneArgumentOfEachKind) {
    struct Case {
        const char* op;
        std::optional<Value> arg;
        std::optional<std::string> last;  // nullopt: the call is refused
    };
    // A whole float such as 7.0 fits an int and 2.5 does not. `AimAt` accepts a null object
    // because it takes a pointer, while `Hit` refuses an empty value because it takes a reference.
    const Case cases[] = {
        {"Ping", std::nullopt, "Ping()"},
        {"SetCount", Value(7), "SetCount(7)"},
        {"SetCount", Value(7.0), "SetCount(7)"},
        {"SetCount", Value(true), "SetCount(1)"},
        {"SetCount", Value(2.5), std::nullopt},
        {"SetCount", Value("7"), std::nullopt},
        {"SetCount", std::nullopt, std::nullopt},
        {"SetSpeed", Value(3), "SetSpeed(3)"},
        {"SetSpeed", Value(0.25), "SetSpeed(0.25)"},
        {"SetFlag", Value(false), "SetFlag(false)"},
        {"SetFlag", Value(1), "SetFlag(true)"},
        {"SetLabel", Value("hi"), "SetLabel(hi)"},
        {"SetLabel", Value(3), std::nullopt},
        {"SetMood", Value("Panic"), "SetMood(2)"},
        {"SetMood", Value(1), "SetMood(1)"},
        {"SetMood", Value("Bored"), std::nullopt},
        {"SetDir", Value(Vector3(0, 1, 0)), "SetDir((0, 1, 0))"},
        {"SetDir", Value(5), std::nullopt},
        {"SetTint", Value(Color{0, 1, 0, 1}), "SetTint(RGBA(0, 1, 0, 1))"},
        {"AimAt", Value::object(nullptr), "AimAt(null)"},
        {"Hit", Value(), std::nullopt},
    };
    // Object arguments depend on the fixture's objects.
    const Case objectCases[] = {
        {"AimAt", Value::object(plain), "AimAt(Plain)"},
        {"AimAt", Value::object(otherComp), "AimAt(OtherHolder)"},  // a component stands for its object
        {"Hit", Value::object(otherObject), "Hit(OtherHolder)"},    // an object stands for its component
        {"Hit", Value::object(plain), std::nullopt},
        {"Poke", Value::object(otherObject), "Poke(OtherHolder)"},
        {"Poke", Value::object(plain), std::nullopt},  // an object without one does not fit
        {"Poke", Value(), "Poke(null)"},
        {"Follow", Value::object(&plain->transform()), "Follow(Plain)"},
    };
    auto run = [&](const Case& c) {
        SCOPED_TRACE(testing::Message() << c.op << "(" << (c.arg ? c.arg->toString() : "") << ")");
        // Reset before each call so that text left by the previous row cannot be taken for the
        // result of this one.
        subject->last = "unchanged";
        // Turns the optional into a pointer: nullopt becomes null, while an empty Value still
        // arrives as an argument.
        auto r = call(c.op, c.arg ? &*c.arg : nullptr);
        EXPECT_EQ(r.has_value(), c.last.has_value());
        EXPECT_EQ(subject->last, c.last.value_or("unchanged")) << "a refused call does not run";
    };
    for (const Case& c : objectCases) run(c);
    for (const Case& c : cases) run(c);
    // Three rows call Hit, but only the one given `otherObject` fits, so the count also shows that
    // the two refused calls never ran.
    EXPECT_EQ(otherComp->hits, 1);

    EXPECT_TRUE(call("BaseBump", nullptr)) << "an op of the registered base";
    EXPECT_EQ(subject->baseCount, 1);
    subject->count = 41;
    auto r = call("GetCount", nullptr);
    // Two things can be empty here: the call's result, and the conversion of that result to an
    // int.
    ASSERT_TRUE(r && r->toInt());
    EXPECT_EQ(*r->toInt(), 41);
    subject->dir = Vector3(1, 2, 3);
    r = call("GetPlane", nullptr);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->toString(), "(1, 2, 3, 1)");

    void* inst = instance();
    EXPECT_EQ(type->findOp("Ping", inst)->param, nullptr);
    EXPECT_EQ(type->findOp("SetMood", inst)->param, reflect::find("ReflectMood"));
    EXPECT_EQ(type->findOp("AimAt", inst)->param->kind, TypeKind::Ref);
    // A C++ reference parameter is described by the component type it points at, held in
    // `element`, which is how an object argument can be resolved to the right component.
    EXPECT_EQ(type->findOp("Hit", inst)->param->element, reflect::find("ReflectOther"));
    EXPECT_EQ(type->findOp("Nothing", inst), nullptr);
}

TEST_F(ReflectTest, CoerceConvertsOrRefuses) {
    const TypeInfo* intT = TypeOf<int>();
    const TypeInfo* floatT = TypeOf<float>();
    const TypeInfo* boolT = TypeOf<bool>();
    const TypeInfo* stringT = TypeOf<std::string>();
    const TypeInfo* moodT = reflect::find("ReflectMood");
    const TypeInfo* vecT = TypeOf<Vector3>();
    const TypeInfo* colorT = TypeOf<Color>();
    const TypeInfo* goRefT = TypeOf<Ref<GameObject>>();
    const TypeInfo* otherRefT = TypeOf<Ref<ReflectOther>>();
    struct Case {
        const char* name;
        const TypeInfo* type;
        Value in;
        std::optional<std::string> out;
    };
    // Int accepts whole floats, bools and enum numbers but never text, while bool does accept the
    // text "true". Vectors and colours accept only their own kind in these rows, so a printed
    // vector does not convert back.
    const Case cases[] = {
        {"int from int", intT, Value(3), "3"},
        {"int from whole float", intT, Value(3.0), "3"},
        {"int from fraction", intT, Value(3.5), std::nullopt},
        {"int from bool", intT, Value(true), "1"},
        {"int from text", intT, Value("3"), std::nullopt},
        {"int from enum", intT, Value(EnumValue{moodT, 2}), "2"},
        {"float from int", floatT, Value(2), "2"},
        {"float from bool", floatT, Value(false), "0"},
        {"float from text", floatT, Value("2"), std::nullopt},
        {"bool from int", boolT, Value(0), "false"},
        {"bool from float", boolT, Value(1.0), "true"},
        {"bool from text", boolT, Value("true"), "true"},
        {"bool from vector", boolT, Value(Vector3(1)), std::nullopt},
        {"string from string", stringT, Value("a b"), "a b"},
        {"string from int", stringT, Value(5), std::nullopt},
        {"enum from name", moodT, Value("Panic"), "Panic"},
        {"enum from int", moodT, Value(1), "Alert"},
        {"enum from unknown name", moodT, Value("Bored"), std::nullopt},
        {"vector from vector", vecT, Value(Vector3(1, 2, 3)), "(1, 2, 3)"},
        {"vector from int", vecT, Value(5), std::nullopt},
        {"vector from text", vecT, Value("(1, 2, 3)"), std::nullopt},
        {"colour from colour", colorT, Value(Color{0, 0, 0, 1}), "RGBA(0, 0, 0, 1)"},
        {"colour from vector", colorT, Value(Vector3(1)), std::nullopt},
        {"object ref from none", goRefT, Value(), "none"},
        {"object ref from component", goRefT, Value::object(otherComp), "OtherHolder"},
        {"object ref from int", goRefT, Value(1), std::nullopt},
        {"component ref from its object", otherRefT, Value::object(otherObject), "OtherHolder"},
        {"component ref from another object", otherRefT, Value::object(plain), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = reflect::coerce(*c.type, c.in);
        // Both sides fall back to the same word, so a refusal matches only a row that expects one.
        EXPECT_EQ(r ? r->toString() : "refused", c.out.value_or("refused"));
    }
    // A component and its object both print the object's name, so the table cannot tell which of
    // them came out; these checks compare the pointers.
    auto asComponent = reflect::coerce(*otherRefT, Value::object(otherObject));
    EXPECT_EQ(asComponent->toObject(), otherComp);
    auto asObject = reflect::coerce(*goRefT, Value::object(otherComp));
    EXPECT_EQ(asObject->toObject(), otherObject);
}

TEST_F(ReflectTest, TypesAreFoundByNameAndByObject) {
    EXPECT_EQ(reflect::typeOf(*subject), type);
    EXPECT_EQ(reflect::typeOf(*subjectObject), reflect::find("GameObject"));
    EXPECT_EQ(reflect::typeOf(subjectObject->transform()), reflect::find("Transform"));
    EXPECT_TRUE(type->isComponentType());
    EXPECT_TRUE(type->isA(reflect::find("ReflectBase")));
    // Behaviour is not named in the subject's own registration, so this answer has to come through
    // ReflectBase.
    EXPECT_TRUE(type->isA(reflect::find("Behaviour")));
    EXPECT_FALSE(reflect::find("ReflectOther")->isA(reflect::find("ReflectBase")));
    EXPECT_FALSE(reflect::find("ReflectSpot")->isComponentType());
    EXPECT_EQ(reflect::find("NoSuchType"), nullptr);
    EXPECT_EQ(reflect::find("ReflectMood")->enumName(2), "Panic");
    EXPECT_EQ(reflect::find("ReflectMood")->enumValue("Alert"), 1);
    // Asking for the base type finds the derived component on the object.
    EXPECT_EQ(subjectObject->GetComponent(*reflect::find("ReflectBase")), subject);
    EXPECT_EQ(plain->GetComponent(*reflect::find("ReflectBase")), nullptr);
    // Makes a new subject from the type description alone; the cast confirms that its real class
    // is the registered one.
    auto created = type->create();
    EXPECT_NE(dynamic_cast<ReflectSubject*>(created.get()), nullptr);
}

TEST_F(ReflectTest, AnEventListCallsInOrderSkipsGoneTargetsAndThenRunsListeners) {
    GameObject& doomed = GameObject::Create("Doomed");
    // Given the right component so that its destruction is the only reason its call is skipped.
    doomed.AddComponent<ReflectSubject>();
    EventList list;
    // A call names its target by id and not by pointer, so a target that is gone can be
    // recognised. Here the id is an object's, and the type name picks the component on it; the
    // calls below that use a component's own id leave the type name empty.
    list.calls.push_back({subjectObject->id(), "ReflectSubject", "SetCount", Value(3)});
    list.calls.push_back({doomed.id(), "ReflectSubject", "Ping", std::nullopt});  // destroyed below: skipped
    list.calls.push_back({subject->id(), "", "NoSuchOp", std::nullopt});          // fails, logged
    list.calls.push_back({subject->id(), "", "label", Value("set by event")});    // a field by name
    list.calls.push_back(
        {plain->id(), "ReflectSubject", "Ping", std::nullopt});  // component missing: skipped
    // The last call to write `last`, so a listener that sees this text must have run after all the
    // calls.
    list.calls.push_back({subject->id(), "", "Hit", Value::object(otherObject)});
    std::vector<std::string> order;
    list.AddListener([&] { order.push_back("listener saw " + subject->last); });
    list.AddListener([&] { order.push_back("second listener"); });
    Destroy(doomed);
    // Runs a frame so that the destruction has taken effect before the list is invoked.
    frames(1);

    list.Invoke();
    EXPECT_EQ(subject->label, "set by event");
    EXPECT_EQ(subject->last, "Hit(OtherHolder)") << "later calls still run after a failed one";
    EXPECT_EQ(otherComp->hits, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"listener saw Hit(OtherHolder)", "second listener"}));
    EXPECT_TRUE(logged("NoSuchOp"));
    // Only the unknown op counts as an error; the two skipped calls add none. This check has to
    // come before the second Invoke, which meets the same unknown op again.
    EXPECT_EQ(errorCount(), 1u);

    EventList copy = list;
    EXPECT_EQ(copy.calls.size(), list.calls.size());
    EXPECT_EQ(copy.listenerCount(), 0u) << "listeners belong to the list that added them";
    list.RemoveAllListeners();
    order.clear();
    // The calls stay after the listeners are removed, so Hit runs once more and `hits` goes from 1
    // to 2.
    list.Invoke();
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(otherComp->hits, 2);
}

}  // namespace
}  // namespace hp
