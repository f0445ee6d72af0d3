// Baking from loaded scenes: the mesh follows scene loads and unloads, a reload of the same geometry
// reuses the cached mesh (the gameplay swap), agents survive mesh switches, and scene data reaches
// every navigation component by field name.

#include <gtest/gtest.h>

#include "platform/nav/DestinationSetter.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/nav/PathAgent.h"
#include "platform/scene/SceneManager.h"
#include "support/EngineFixture.h"

namespace hp {
namespace {

class NavMeshCache : public test::EngineFixture {
protected:
    std::string rootFolder() override { return HP_TEST_DATA "/nav"; }

    /// Runs frames until `op` completes (at most two seconds).
    void finish(const AsyncOperation& op) {
        ASSERT_TRUE(op);
        for (int i = 0; i < 120 && !op.isDone(); ++i) frames(1);
        ASSERT_TRUE(op.isDone());
    }
    static bool walkable(const Vector3& p) {
        NavMeshHit hit;
        return NavMesh::SamplePosition(p, hit, 0.1f, NavMesh::AllAreas);
    }
    const Vector3 corridor{1.5f, 0.0f, 4.0f};
    const Vector3 classroom{23.0f, 0.0f, 4.0f};
};

TEST_F(NavMeshCache, SceneDataReachesEveryNavigationComponent) {
    SceneManager::LoadScene("NavHall");
    SceneManager::LoadScene("NavGamePlay", LoadSceneMode::Additive);
    ASSERT_EQ(errorCount(), 0u) << "every field name is known";
    NavMeshAgent* pupil = FindObjectOfType<NavMeshAgent>();
    ASSERT_NE(pupil, nullptr);
    EXPECT_EQ(pupil->obstacleAvoidanceType, ObstacleAvoidanceType::HighQuality);
    EXPECT_FLOAT_EQ(pupil->stoppingDistance, 0.625f);
    EXPECT_FALSE(pupil->updatePosition);
    EXPECT_TRUE(pupil->isOnNavMesh()) << "placed while its scene loads";
    EXPECT_EQ(NavMesh::GetSettingsByIndex(0).tileSize, 64) << "the scene's NavMeshSurface decides the bake";

    const TypeInfo* type = reflect::find("NavMeshAgent");
    ASSERT_NE(type, nullptr);
    void* inst = pupil;
    const FieldInfo* f = type->findField("obstacleAvoidanceType", inst);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->type->read(f->address(inst)).toString(), "HighQuality");
    inst = pupil;
    const FieldInfo* remaining = type->findField("remainingDistance", inst);
    ASSERT_NE(remaining, nullptr);
    EXPECT_TRUE(std::isinf(*remaining->getter(inst).toFloat()));

    PathAgent* teacher = FindObjectOfType<PathAgent>();
    ASSERT_NE(teacher, nullptr);
    EXPECT_FLOAT_EQ(teacher->maxSpeed, 0.69f);
    advance(1.0);
    EXPECT_EQ(teacher->destination(), Vector3(25.0f, 0.0f, 6.0f)) << "the destination setter's target";
    EXPECT_GT(teacher->transform().position().z, 6.0f - 1e-3f);
    EXPECT_GT(teacher->transform().position().x, 21.4f) << "walking to the goal";
}

TEST_F(NavMeshCache, GameplaySwapReusesCachedMeshesAndAgentsKeepWalking) {
    SceneManager::LoadScene("NavHall");
    SceneManager::LoadScene("NavGamePlay", LoadSceneMode::Additive);
    EXPECT_EQ(NavMesh::bakeCount(), 1);
    EXPECT_TRUE(walkable(corridor));
    EXPECT_TRUE(walkable(classroom));

    // An agent that survives the swaps walks the corridor throughout.
    GameObject& runner = GameObject::Create("Runner");
    runner.transform().setPosition({1.5f, 0.0f, 1.0f});
    DontDestroyOnLoad(runner);
    NavMeshAgent& agent = runner.AddComponent<NavMeshAgent>();
    agent.speed = 2.0f;
    ASSERT_TRUE(agent.SetDestination({10.5f, 0.0f, 10.5f}));

    for (int swap = 0; swap < 3; ++swap) {
        finish(SceneManager::UnloadSceneAsync("NavGamePlay"));
        frames(1);
        EXPECT_TRUE(walkable(corridor)) << swap;
        EXPECT_FALSE(walkable(classroom)) << swap << ": the unloaded scene's floor is gone";
        EXPECT_TRUE(agent.isOnNavMesh()) << swap;
        finish(SceneManager::LoadSceneAsync("NavGamePlay", LoadSceneMode::Additive));
        frames(1);
        EXPECT_TRUE(walkable(classroom)) << swap;
        EXPECT_TRUE(agent.isOnNavMesh()) << swap;
        EXPECT_TRUE(agent.hasPath()) << swap;
        // The hall alone is baked once, on the first swap; every mesh after that comes from the cache.
        EXPECT_EQ(NavMesh::bakeCount(), 2) << swap;
    }
    advance(12.0);
    EXPECT_LT(agent.remainingDistance(), 0.1f) << "arrived although the mesh was switched under it";

    // The same geometry loaded again as the only scene keeps the current mesh and the agent's path.
    ASSERT_TRUE(agent.SetDestination({1.5f, 0.0f, 1.0f}));
    advance(1.0);
    SceneManager::LoadScene("NavHall");
    SceneManager::LoadScene("NavGamePlay", LoadSceneMode::Additive);
    EXPECT_EQ(NavMesh::bakeCount(), 2);
    EXPECT_TRUE(agent.hasPath());
    float before = agent.remainingDistance();
    advance(1.0);
    EXPECT_LT(agent.remainingDistance(), before - 0.5f);

    // The same scenes loaded in the other order give the same mesh. Only the gameplay scene alone is
    // new: its agent wakes up (and needs a mesh) before the hall is loaded.
    SceneManager::LoadScene("NavGamePlay");
    EXPECT_EQ(NavMesh::bakeCount(), 3);
    SceneManager::LoadScene("NavHall", LoadSceneMode::Additive);
    frames(1);
    EXPECT_EQ(NavMesh::bakeCount(), 3);
    EXPECT_TRUE(agent.hasPath());

    // Changed geometry is baked anew.
    GameObject::Find("Classroom")->transform().setPosition({23.0f, -0.1f, 20.0f});
    ASSERT_TRUE(NavMesh::BuildNavMesh());
    EXPECT_EQ(NavMesh::bakeCount(), 4);
    EXPECT_TRUE(walkable({23.0f, 0.0f, 20.0f}));
    EXPECT_FALSE(walkable(classroom));
}

}  // namespace
}  // namespace hp
