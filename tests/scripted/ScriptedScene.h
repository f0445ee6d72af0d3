#pragma once
// The gameplay scene of the scripted-events fixture (tests/data/scripted): the cutscene player with its
// director, skip button, HUD groups and mode objects; the dialogue manager with its two panels; the
// controllers. Frames of 0.01 s, so 0.04 s typing steps and 0.1 s reveal steps fall on frames.

#include <map>
#include <string>

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Time.h"
#include "support/EngineFixture.h"

namespace scripted_test {

class ScriptedScene : public hp::test::EngineFixture {
protected:
    std::string rootFolder() override { return HP_TEST_DATA "/scripted"; }
    double frameTime() override { return 0.01; }

    void SetUp() override {
        EngineFixture::SetUp();
        load();
    }
    /// Loads another copy of the scene (its objects are then found under their names again).
    void load() {
        hp::Scene& scene = engine().scenes().createScene("GamePlay");
        hp::LoadResult r = hp::loadSceneFile(engine(), HP_TEST_DATA "/scripted/content/scenes/GamePlay.json",
                                             scene.handle());
        ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
        objects_.clear();
        for (hp::GameObject* o : r.roots) collect(*o);
    }
    hp::GameObject& object(const std::string& name) { return *objects_.at(name); }
    template <class T>
    T& component(const std::string& name) {
        return *object(name).GetComponent<T>();
    }
    /// Runs frames until the scaled clock reads `t` seconds.
    void until(double t) { advance(t - hp::Time::timeAsDouble()); }
    bool open(const std::string& panel) { return component<hp::Animator>(panel).GetBool("Open"); }

private:
    void collect(hp::GameObject& o);
    std::map<std::string, hp::GameObject*> objects_;
};

inline void ScriptedScene::collect(hp::GameObject& o) {
    objects_[o.name()] = &o;
    for (size_t i = 0; i < o.transform().childCount(); ++i) collect(o.transform().GetChild(i)->gameObject());
}

}  // namespace scripted_test
