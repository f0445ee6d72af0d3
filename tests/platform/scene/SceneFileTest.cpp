// Scene and template files: references of every form, template instances, event lists, load errors, and
// Instantiate's copies.

#include "platform/scene/SceneFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Engine.h"
#include "platform/core/EventList.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "support/EngineFixture.h"

namespace hp {
namespace {

using ::testing::HasSubstr;

// A nested record that carries a reference of its own. It checks that references are resolved, and
// remapped in copies, below the top level of a component's fields. It has its own reflection
// entry, so a misspelt key inside it is reported against SceneFileSpot and not against the
// component.
struct SceneFileSpot {
    int weight = 0;
    Ref<GameObject> who;
};

// The component that the scene and template files fill in. Its fields cover references to objects,
// to components and to templates, singly, in a vector and inside a nested record. The members
// after onUse are left out of reflection: they record what ran, so files cannot set them and
// Instantiate does not copy them.
class SceneFileHolder : public Behaviour {
public:
    int amount = 0;
    std::string label;
    Ref<GameObject> target;
    Ref<SceneFileHolder> peer;
    Ref<GameObject> child;
    // In the test scene this resolves to the same object as child, but as its Transform, so the
    // field's type decides which part of the referenced object is stored.
    Ref<Transform> childTransform;
    std::vector<Ref<GameObject>> group;
    SceneFileSpot nested;
    Ref<GameObject> prop;
    EventList onUse;

    // -1 means that Receive has not run. The copy test relies on it: the original is set to 99 and
    // the copy must still read -1.
    int received = -1;
    Ref<GameObject> followed;
    bool awoken = false, enabledOnce = false;
    // Shared by all holders and kept for the whole process, so the fixture has to zero it before a
    // test can use it as an absolute count.
    static int awakeCount;

    void Receive(int v) { received = v; }
    void Follow(GameObject* o) { followed = o; }
    void Awake() override {
        awoken = true;
        ++awakeCount;
    }
    void OnEnable() override { enabledOnce = true; }
};
int SceneFileHolder::awakeCount = 0;

// The strings are the keys used in the JSON files. Renaming one here makes files with the old key
// fail with an unknown field error.
HP_REFLECT(SceneFileSpot).field("weight", &SceneFileSpot::weight).field("who", &SceneFileSpot::who);
// Only the names listed here can be reached from a file: fields as JSON keys, ops as the "op" of
// an event list entry. An op that is not registered, such as Explode in the error cases, fails the
// load instead of waiting for Invoke.
HP_REFLECT(SceneFileHolder)
    .field("amount", &SceneFileHolder::amount)
    .field("label", &SceneFileHolder::label)
    .field("target", &SceneFileHolder::target)
    .field("peer", &SceneFileHolder::peer)
    .field("child", &SceneFileHolder::child)
    .field("childTransform", &SceneFileHolder::childTransform)
    .field("group", &SceneFileHolder::group)
    .field("nested", &SceneFileHolder::nested)
    .field("prop", &SceneFileHolder::prop)
    .field("onUse", &SceneFileHolder::onUse)
    .op("Receive", &SceneFileHolder::Receive)
    .op("Follow", &SceneFileHolder::Follow);

class SceneFileTest : public test::EngineFixture {
protected:
    std::string rootFolder() override { return HP_TEST_DATA; }
    void SetUp() override {
        // Reset before the engine starts, so that an Awake during start-up would still be counted.
        SceneFileHolder::awakeCount = 0;
        EngineFixture::SetUp();
    }
    // Finds the holder on the object at path. It uses EXPECT because gtest's ASSERT macros return
    // without a value and do not compile in a function that returns a reference. The path is added
    // to the message to tell the calls apart.
    static SceneFileHolder& holder(const char* path) {
        GameObject* o = GameObject::Find(path);
        EXPECT_NE(o, nullptr) << path;
        SceneFileHolder* h = o ? o->GetComponent<SceneFileHolder>() : nullptr;
        EXPECT_NE(h, nullptr) << path;
        return *h;
    }
    // Live objects that are not templates held as assets.
    size_t sceneObjects() const {
        size_t n = 0;
        // Slots in the object list can be null, hence the check before isAsset. The condition is a
        // bool, so each match adds 1 and each other slot 0.
        for (GameObject* o : const_cast<SceneFileTest*>(this)->engine().objects()) n += o && !o->isAsset();
        return n;
    }
    std::string writeScene(const std::string& name, const std::string& json) {
        std::string path = engine().dataDir() + "/" + name + ".json";
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before the path is returned and loaded. A second call with the same
        // name replaces the old contents.
        std::ofstream(path) << json;
        return path;
    }
};

TEST_F(SceneFileTest, ASceneLoadsWithReferencesTemplatesAndEventLists) {
    // Called between frames, so the load is complete on return and the objects can be looked up
    // straight away.
    SceneManager::LoadScene("SceneFileRefs");
    ASSERT_NE(GameObject::Find("Root"), nullptr);
    EXPECT_EQ(errorCount(), 0u) << logText();

    GameObject& root = *GameObject::Find("Root");
    EXPECT_EQ(root.tag(), "Player");
    EXPECT_EQ(root.layer(), LayerMask::NameToLayer("UI"));
    Transform& t = root.transform();
    EXPECT_EQ(t.localPosition(), Vector3(1, 2, 3));
    // Compared by distance because the direction comes out of a rotation and carries rounding
    // error. (1, 0, 0) is the forward direction (0, 0, 1) turned by 90 degrees about Y.
    EXPECT_NEAR(glm::length(t.forward() - Vector3(1, 0, 0)), 0.0f, 1e-5f);
    EXPECT_EQ(t.localScale(), Vector3(2));
    EXPECT_EQ(t.Find("Arm")->localPosition(), Vector3(0, 0, 1));

    SceneFileHolder& h = holder("Root");
    SceneFileHolder& other = holder("Other");
    GameObject* hand = GameObject::Find("Root/Arm/Hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(h.amount, 5);
    EXPECT_EQ(h.label, "first");
    // target and peer lead to the same object, once as the GameObject and once as the holder
    // component on it.
    EXPECT_EQ(h.target.get(), &other.gameObject());
    EXPECT_EQ(h.peer.get(), &other);
    EXPECT_EQ(h.child.get(), hand) << "a child path below the referenced object";
    EXPECT_EQ(h.childTransform.get(), &hand->transform());
    ASSERT_EQ(h.group.size(), 3u);
    EXPECT_EQ(h.group[0].get(), &other.gameObject());
    EXPECT_EQ(h.group[1].get(), &root);
    // The empty third entry keeps its place: the vector still has three elements, so the indices
    // match the file.
    EXPECT_FALSE(h.group[2]);
    EXPECT_EQ(h.nested.weight, 3);
    EXPECT_EQ(h.nested.who.get(), hand);
    // prop refers to the loaded template itself, not to an instance of it, which is why isAsset is
    // true here but false for Crate A below.
    ASSERT_TRUE(h.prop) << "a template reference reads from resources/";
    EXPECT_TRUE(h.prop->isAsset());
    EXPECT_EQ(h.prop->name(), "Lamp");

    // Hooks: Awake for every component of an active object, OnEnable only for enabled ones, nothing
    // for an inactive object.
    EXPECT_TRUE(h.awoken && h.enabledOnce);
    // Other is active but its holder is disabled, which separates the two hooks: Awake has run and
    // OnEnable has not.
    EXPECT_TRUE(other.awoken);
    EXPECT_FALSE(other.enabledOnce);
    EXPECT_FALSE(other.enabled());
    // Searched for among the scene's roots, because that list includes inactive objects.
    GameObject* hidden = nullptr;
    for (GameObject* o : SceneManager::GetActiveScene()->GetRootGameObjects())
        if (o->name() == "Hidden") hidden = o;
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->activeSelf());
    EXPECT_FALSE(hidden->GetComponent<SceneFileHolder>()->awoken);

    // The template instance: overrides applied, its references point into itself.
    GameObject* crate = GameObject::Find("Crate A");
    ASSERT_NE(crate, nullptr);
    SceneFileHolder& ch = *crate->GetComponent<SceneFileHolder>();
    // The template itself has amount 1, as the Instantiate test below shows, so 9 can only come
    // from the override in the scene file.
    EXPECT_EQ(ch.amount, 9);
    EXPECT_EQ(crate->transform().localPosition(), Vector3(5, 0, 0));
    // References inside the template must lead to this instance's own Lid and holder. If they
    // still led to the template, using the crate would change the shared asset.
    EXPECT_EQ(ch.target.get(), &crate->transform().Find("Lid")->gameObject());
    EXPECT_EQ(ch.peer.get(), &ch);
    EXPECT_FALSE(crate->isAsset());
    EXPECT_EQ(crate->componentCount(), 2u) << "the override changed the copy's component, it did not add one";

    // The event list: an op with a number, an op with an object reference, an engine op with a bool.
    h.onUse.Invoke();
    EXPECT_EQ(other.received, 42);
    EXPECT_EQ(other.followed.get(), &t.Find("Arm")->gameObject());
    EXPECT_FALSE(other.gameObject().activeSelf());
    ch.onUse.Invoke();
    EXPECT_FALSE(crate->transform().Find("Lid")->gameObject().activeSelf());
    EXPECT_EQ(errorCount(), 0u);
}

// Children nested `depth` levels below one object.
std::string nestedChildren(int depth) {
    // The first loop opens the objects and leaves their arrays open, the second closes them from
    // the inside out. A depth of 2 gives {"name": "N", "children": [{"name": "N", "children":
    // []}]}.
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"name": "N", "children": [)";
    for (int i = 0; i < depth; ++i) s += "]}";
    return s;
}

TEST_F(SceneFileTest, ALoadErrorNamesFileObjectAndFieldAndLeavesNothingBehind) {
    // Each scene has a good object (with a child and a template instance) before the bad one, so the
    // clean-up is visible.
    const std::string good = R"({"id": "good", "name": "Good", "components": [{"type": "SceneFileHolder"}],
                                 "children": [{"id": "kid", "name": "Kid"}]},
                                {"id": "copy", "template": "templates/SceneFileCrate"},)";
    // One broken object and the pieces its error must contain. Matching pieces instead of the
    // whole line leaves the wording between them free to change.
    struct Case {
        const char* name;
        std::string badObject;
        std::vector<std::string> message;  // pieces the error line must contain
    };
    // Each bad object is put after the good ones and may refer to their ids. "good" has no child
    // called Nope, and "kid" has no holder, so those two cases fail on the path and on the type,
    // not on an unknown id. The two entries nested 100,000 deep must end in an ordinary error,
    // where a parser that recursed without a limit could exhaust the stack.
    const Case cases[] = {
        {"unknown type",
         R"({"id": "a", "name": "Alpha", "components": [{"type": "NoSuchComponent"}]})",
         {"object 'Alpha' (a)", "component NoSuchComponent", "unknown component type 'NoSuchComponent'"}},
        {"unknown field",
         R"({"id": "a", "name": "Alpha", "components": [{"type": "SceneFileHolder", "amout": 3}]})",
         {"object 'Alpha' (a)", "component SceneFileHolder", "unknown field 'amout'"}},
        {"unknown op",
         R"({"id": "a", "name": "Alpha", "components": [{"type": "SceneFileHolder",
              "onUse": [{"target": "a", "op": "Explode"}]}]})",
         {"object 'Alpha' (a)", "field 'onUse'[0]", "unknown op 'Explode'"}},
        {"unknown reference",
         R"({"id": "a", "name": "Alpha", "components": [{"type": "SceneFileHolder", "target": {"ref": "ghost"}}]})",
         {"object 'Alpha' (a)", "field 'target'", "unknown reference 'ghost'"}},
        {"unknown event target",
         R"({"id": "a", "name": "Alpha", "components": [{"type": "SceneFileHolder",
              "onUse": [{"target": "ghost", "op": "Receive", "arg": 1}]}]})",
         {"object 'Alpha' (a)", "field 'onUse'[0]", "unknown reference 'ghost'"}},
        {"bad value",
         R"({"id": "a", "name": "Alpha", "components": [{"type": "SceneFileHolder", "amount": "five"}]})",
         {"object 'Alpha' (a)", "field 'amount'", "expected a int"}},
        {"bad op argument",
         R"({"id": "a", "name": "Alpha", "components": [{"type": "SceneFileHolder",
              "onUse": [{"target": "a", "component": "SceneFileHolder", "op": "Receive", "arg": "x"}]}]})",
         {"object 'Alpha' (a)", "field 'onUse'[0].arg", "expected a int"}},
        {"missing child",
         R"({"id": "a", "name": "Alpha", "components": [{"type": "SceneFileHolder",
              "child": {"ref": "good", "path": "Nope"}}]})",
         {"object 'Alpha' (a)", "field 'child'", "no child 'Nope' under 'Good'"}},
        {"reference of the wrong type",
         R"({"id": "a", "name": "Alpha", "components": [{"type": "SceneFileHolder", "peer": {"ref": "kid"}}]})",
         {"object 'Alpha' (a)", "field 'peer'", "'Kid' is not a SceneFileHolder"}},
        {"missing template",
         R"({"id": "a", "name": "Alpha", "template": "templates/Nothing"})",
         {"object 'Alpha' (a)", "template 'templates/Nothing' not found"}},
        {"name of the wrong JSON type",
         R"({"id": "a", "name": 5, "components": [{"type": "SceneFileHolder"}]})",
         {"a value has the wrong type"}},
        {"number out of range",
         R"({"id": "a", "name": "Alpha", "position": [1e999, 0, 0]})",
         {"not valid JSON", "number overflow"}},
        {"nested record field",
         R"({"id": "a", "name": "Alpha", "components": [{"type": "SceneFileHolder", "nested": {"wieght": 1}}]})",
         {"object 'Alpha' (a)", "field 'nested'", "unknown field 'wieght' of SceneFileSpot"}},
        {"template instantiating itself",
         R"({"id": "a", "name": "Alpha", "template": "templates/SceneFileSelf"})",
         {"object 'Alpha' (a)", "template cycle: templates/SceneFileSelf -> templates/SceneFileSelf"}},
        {"templates instantiating each other",
         R"({"id": "a", "name": "Alpha", "template": "templates/SceneFileLoopA"})",
         {"object 'Alpha' (a)",
          "template cycle: templates/SceneFileLoopA -> templates/SceneFileLoopB -> "
          "templates/SceneFileLoopA"}},
        {"children nested 100,000 deep", nestedChildren(100000), {"not valid JSON", "nested deeper than"}},
        {"arrays nested 100,000 deep",
         R"({"id": "a", "name": "Alpha", "components": [{"type": "SceneFileHolder", "amount": )" +
             std::string(100000, '[') + std::string(100000, ']') + "}]}",
         {"not valid JSON", "nested deeper than"}},
    };
    // The good part of each scene instantiates this template. If the first case had to load it,
    // the cached template objects would stay alive and liveCount would no longer match liveBefore.
    Resources::LoadTemplate("templates/SceneFileCrate");  // cached before counting
    // The target scene is also created before the counts are taken, so it is part of the baseline
    // and not mistaken for something left behind.
    const int handle = engine().scenes().createScene("Test").handle();
    const size_t before = sceneObjects();
    // Counts more than sceneObjects does: components and template objects are engine objects too,
    // so a component that outlived its GameObject or a half-loaded template would show up here.
    const size_t liveBefore = Object::liveCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // good ends with a comma, so the bad object completes the array. Broken.json is
        // overwritten for each case.
        std::string file = writeScene("Broken", "{\"objects\": [" + good + c.badObject + "]}");
        LoadResult r = loadSceneFile(engine(), file, handle);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.roots.empty());
        // One mistake must give one error, without follow-up errors from the good objects. This is
        // an ASSERT because errors[0] is read next.
        ASSERT_EQ(r.errors.size(), 1u) << ::testing::PrintToString(r.errors);
        EXPECT_THAT(r.errors[0], HasSubstr(file));
        for (const std::string& piece : c.message) EXPECT_THAT(r.errors[0], HasSubstr(piece));
        EXPECT_EQ(sceneObjects(), before);
        EXPECT_EQ(Object::liveCount(), liveBefore);
        // The good objects carry a holder and come first in the file, so a count of 0 shows that
        // hooks wait until the file has loaded without error.
        EXPECT_EQ(SceneFileHolder::awakeCount, 0) << "no hook ran for a failed load";
    }
}

TEST_F(SceneFileTest, InstantiateCopiesATemplateWithItsReferencesPointingIntoTheCopy) {
    GameObject* tpl = Resources::LoadTemplate("templates/SceneFileCrate");
    ASSERT_NE(tpl, nullptr);
    EXPECT_TRUE(tpl->isAsset());
    // A template is not active in the hierarchy, yet its copies below are, so being an asset is
    // not passed on to them.
    EXPECT_FALSE(tpl->activeInHierarchy());
    EXPECT_EQ(Resources::LoadTemplate("templates/SceneFileCrate"), tpl) << "cached";
    SceneFileHolder& th = *tpl->GetComponent<SceneFileHolder>();
    EXPECT_FALSE(th.awoken) << "templates get no hooks";

    // The two copies get different positions so that the trace in the loop, which prints x as 1 or
    // 2, tells which one failed.
    GameObject& a = Instantiate(*tpl, Vector3(1, 0, 0), Euler(0, 90, 0));
    GameObject& b = Instantiate(*tpl, Vector3(2, 0, 0), QuatIdentity);
    for (GameObject* copy : {&a, &b}) {
        SCOPED_TRACE(copy->transform().position().x);
        EXPECT_EQ(copy->name(), "Crate(Clone)");
        EXPECT_FALSE(copy->isAsset());
        EXPECT_TRUE(copy->activeInHierarchy());
        SceneFileHolder& h = *copy->GetComponent<SceneFileHolder>();
        EXPECT_TRUE(h.awoken && h.enabledOnce) << "Awake and OnEnable before Instantiate returns";
        // Start is left to the next frame; the end of this test runs one and checks it.
        EXPECT_FALSE(h.started());
        EXPECT_EQ(h.amount, 1);
        Transform* lid = copy->transform().Find("Lid");
        ASSERT_NE(lid, nullptr);
        EXPECT_EQ(lid->gameObject().name(), "Lid") << "only the root gets the suffix";
        EXPECT_EQ(lid->localPosition(), Vector3(0, 1, 0));
        EXPECT_EQ(h.target.get(), &lid->gameObject());
        EXPECT_EQ(h.peer.get(), &h);
        ASSERT_EQ(h.onUse.calls.size(), 1u);
        // A call in an event list stores its target as an object id and not as a Ref, so it needs
        // remapping of its own. With the old id, invoking the copy's list would switch off the
        // template's Lid.
        EXPECT_EQ(h.onUse.calls[0].target, lid->gameObject().id());
    }
    EXPECT_NEAR(glm::length(a.transform().forward() - Vector3(1, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NE(a.transform().Find("Lid"), b.transform().Find("Lid"));
    EXPECT_EQ(th.target.get(), &tpl->transform().Find("Lid")->gameObject()) << "the template is unchanged";

    // Only the first copy's list runs. Its Lid goes inactive while those of the second copy and
    // the template stay active, so no target is shared.
    a.GetComponent<SceneFileHolder>()->onUse.Invoke();
    EXPECT_FALSE(a.transform().Find("Lid")->gameObject().activeSelf());
    EXPECT_TRUE(b.transform().Find("Lid")->gameObject().activeSelf());
    EXPECT_TRUE(tpl->transform().Find("Lid")->gameObject().activeSelf());

    frames(1);
    EXPECT_TRUE(a.GetComponent<SceneFileHolder>()->started());
}

// The rule for copying: a reference to the copied object or to something below it moves to the
// copy, and one to anything else stays as it is.
TEST_F(SceneFileTest, InstantiateOfALiveObjectKeepsOutsideReferencesAndItsParent) {
    GameObject& outside = GameObject::Create("Outside");
    GameObject& parent = GameObject::Create("Parent");
    GameObject& original = GameObject::Create("Original");
    original.transform().SetParent(&parent.transform(), false);
    GameObject& piece = GameObject::Create("Piece");
    piece.transform().SetParent(&original.transform(), false);
    auto& h = original.AddComponent<SceneFileHolder>();
    h.target = outside;
    h.child = piece;
    // One entry for each case: a child of the original, an object outside it, and the original
    // itself. In the copy they become the copied Piece, the same Outside, and the copy's root.
    h.group = {piece, outside, original};
    h.nested.who = piece;
    // Targets the child by id. After copying, this call must reach the copied Piece and leave the
    // original one active.
    h.onUse.calls.push_back({piece.id(), "", "SetActive", Value(false)});
    h.amount = 4;
    h.received = 99;  // not a reflected field: not copied

    GameObject& copy = Instantiate(original);
    EXPECT_EQ(copy.name(), "Original(Clone)");
    EXPECT_EQ(copy.transform().parent(), &parent.transform());
    auto& c = *copy.GetComponent<SceneFileHolder>();
    GameObject& copiedPiece = copy.transform().Find("Piece")->gameObject();
    EXPECT_EQ(c.amount, 4);
    EXPECT_EQ(c.received, -1);
    EXPECT_EQ(c.target.get(), &outside);
    EXPECT_EQ(c.child.get(), &copiedPiece);
    ASSERT_EQ(c.group.size(), 3u);
    EXPECT_EQ(c.group[0].get(), &copiedPiece);
    EXPECT_EQ(c.group[1].get(), &outside);
    EXPECT_EQ(c.group[2].get(), &copy);
    EXPECT_EQ(c.nested.who.get(), &copiedPiece);
    c.onUse.Invoke();
    EXPECT_FALSE(copiedPiece.activeSelf());
    EXPECT_TRUE(piece.activeSelf());

    // Under another parent, keeping the world pose or the local one.
    parent.transform().setPosition({0, 0, 2});
    // With its parent at (0, 0, 2) and no rotation, the original now stands at (1, 0, 2) in the
    // world and faces (0, 0, 1). The two copies below are measured against that.
    original.transform().setLocalPosition({1, 0, 0});
    GameObject& elsewhere = GameObject::Create("Elsewhere");
    elsewhere.transform().setPosition({10, 0, 0});
    elsewhere.transform().setEulerAngles({0, 90, 0});
    // true keeps the world pose: the copy still stands at (1, 0, 2) facing (0, 0, 1), although its
    // new parent is moved and turned.
    GameObject& kept = Instantiate(original, &elsewhere.transform(), true);
    EXPECT_EQ(kept.transform().parent(), &elsewhere.transform());
    EXPECT_LT(glm::length(kept.transform().position() - Vector3(1, 0, 2)), 1e-4f);
    EXPECT_LT(glm::length(kept.transform().forward() - Vector3(0, 0, 1)), 1e-4f);
    // false keeps the local values: (1, 0, 0) turned by the parent's 90 degrees about Y is (0, 0,
    // -1), and adding the parent's (10, 0, 0) gives (10, 0, -1).
    GameObject& local = Instantiate(original, &elsewhere.transform(), false);
    EXPECT_EQ(local.transform().localPosition(), Vector3(1, 0, 0));
    EXPECT_LT(glm::length(local.transform().position() - Vector3(10, 0, -1)), 1e-4f);
}

TEST_F(SceneFileTest, ResourcesRefuseMissingAndUnsafePaths) {
    EXPECT_EQ(Resources::LoadTemplate("templates/Nothing"), nullptr);
    EXPECT_TRUE(logged("template 'templates/Nothing' not found"));
    // This ends in the name of a template that the other tests load, but it climbs out with "..",
    // so it is refused for its form.
    EXPECT_EQ(Resources::LoadTemplate("../content/templates/SceneFileCrate"), nullptr);
    EXPECT_TRUE(logged("unsafe resource path"));
    EXPECT_EQ(Resources::LoadTemplate("/etc/passwd"), nullptr);
    const TextAsset* text = Resources::LoadText("props/SceneFileLamp");
    ASSERT_NE(text, nullptr);
    // The asset is named after the last part of the path, without its folder: props/SceneFileLamp
    // gives SceneFileLamp.
    EXPECT_EQ(text->name, "SceneFileLamp");
    EXPECT_THAT(text->text, HasSubstr("\"Lamp\""));
    EXPECT_EQ(Resources::LoadText("templates/SceneFileCrate"), nullptr) << "text comes from resources/ only";
}

}  // namespace
}  // namespace hp
