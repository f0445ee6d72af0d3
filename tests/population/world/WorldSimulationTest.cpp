// The population world on a small baked floor: generation and registry, placement, goal points,
// walking, death and rebirth, linked pairs, workers and followers.

#include <algorithm>
#include <set>

#include "platform/anim/Animator.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/time/Random.h"
#include "population/agents/BehaviorAI.h"
#include "population/agents/DNA.h"
#include "population/agents/GajoCitizen.h"
#include "population/agents/InteractionHandler.h"
#include "population/agents/Metabolism.h"
#include "population/world/GajoFollower.h"
#include "population/world/GajoWorker.h"
#include "population/world/Navigation.h"
#include "population/world/PopulationManager.h"
#include "population/world/WalkerAI.h"
#include "population/world/WorldFixture.h"

using namespace hp;

// Steps the population code over a flat baked floor and checks what shows from outside: registry
// contents, states, positions and log lines. Tests enter in two ways. Some switch on the object
// built by manager(), which then fills the factory itself, while others fill the factory's static
// lists through population() and create citizens directly. Tests that place or walk agents bake
// the floor first. The lists are static, so the fixture clears them around each test, and
// citizen(k) means the k-th entry the running test has registered.
class World : public test::WorldFixture {
protected:
    // A manager with `quantity` citizens around four anchors of a 40 m floor.
    PopulationManager& manager(int quantity) {
        floor(40.0f);
        GameObject& m = GameObject::Create("Manager");
        // Switched off before the component is added, so the manager cannot wake with empty lists.
        // The test may still change it, for example by adding workers, and must then activate the
        // object itself.
        m.SetActive(false);
        PopulationManager& pm = m.AddComponent<PopulationManager>();
        pm.quantity = quantity;
        // This is not the bound that citizens end up with: the first test allows just over 5 m
        // from an anchor and speaks of a raised radius.
        pm.influenceRadius = 3;
        for (const char* n : {"Adulto1", "Adulto2"}) pm.templatesCitizens.push_back(model(n));
        int k = 0;
        // The floor reaches 20 m from the origin on each axis, so each anchor is 10 m from the
        // nearest edges. Neighbouring anchors are 20 m apart, so circles of 5 m around them do not
        // overlap.
        for (Vector3 p : {Vector3(10, 0, 10), Vector3(-10, 0, 10), Vector3(10, 0, -10), Vector3(-10, 0, -10)})
            pm.anchors.push_back(&marker("Anchor" + std::to_string(k++), p));
        return pm;
    }
    static float agentDistance(const Component& a, const Component& b) {
        return Distance(a.transform().position(), b.transform().position());
    }
};

// Activation does its work at once: the new name, the factory component and the copied quantity
// and anchors are all checked before a single frame has run. Citizens need the clock.
TEST_F(World, CreatesOneCitizenEvery50MillisecondsAroundTheAnchors) {
    PopulationManager& pm = manager(5);
    pm.gameObject().SetActive(true);
    EXPECT_EQ(pm.gameObject().name(), "Hive Walk");
    ASSERT_TRUE(pm.GetComponent<FactoryWorld>());
    EXPECT_EQ(CitizenFactory::quantity_Production, 5);
    EXPECT_EQ(CitizenFactory::anchors_Production.size(), 4u);

    frames(1);  // the world starts; the first citizen follows 0.05 s later
    EXPECT_EQ(CitizenFactory::qtGajosBeginingPopulation, 5);
    EXPECT_EQ(Global::gameState, Global::GameStateType::GAME_INITIALIZING);
    std::vector<size_t> counts;
    // Each sample is taken before its step, so the first is the 0 left by the starting frame and
    // the sixth is 5. The sixth step then leaves time for one citizen too many, which the total of
    // 5 at the end rules out.
    for (int k = 0; k < 6; ++k) {
        counts.push_back(CitizenFactory::listaGajos.size());
        advance(0.05);
    }
    EXPECT_EQ(counts, (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Global::gameState, Global::GameStateType::GAME_READY_HAS_AT_LEAST_ONE_CHARACTER);
    for (size_t k = 0; k < 5; ++k) {
        GajoCitizen& c = citizen(k);
        EXPECT_EQ(c.id, static_cast<int>(k));
        // Comparing a single character works because the ids here stay below 10.
        EXPECT_EQ(c.gameObject().name().back(), static_cast<char>('0' + k));
        EXPECT_EQ(c.iEstado, GajoCitizen::GajoState::VIVO);
        float nearest = 1e9f;
        for (auto& a : CitizenFactory::anchors_Production)
            nearest = std::min(nearest, Distance(a->transform().position(), c.transform().position()));
        EXPECT_LT(nearest, 5.01f) << "placed within the (raised) radius of an anchor";
    }
    EXPECT_EQ(CitizenFactory::qtGajosSinceBeginning, 5);
}

// Workers do not count as characters: two of them exist at the end, yet the game state is still
// initializing, whereas the first test reaches the ready state with citizens.
TEST_F(World, NoQuantityCreatesNobodyButTheWorkers) {
    PopulationManager& pm = manager(0);
    Worker w;
    w.count = 2;
    w.actor = model("Padeiro");
    w.baseAnchor = &marker("Base", {0, 0, 0}).transform();
    pm.workersDB.list.push_back(w);
    pm.gameObject().SetActive(true);
    frames(2);
    advance(0.5);
    EXPECT_TRUE(CitizenFactory::listaGajos.empty());
    EXPECT_EQ(Global::gameState, Global::GameStateType::GAME_INITIALIZING);
    EXPECT_EQ(CitizenFactory::listaProdutores.size(), 2u);
    EXPECT_FALSE(w.actor->activeSelf()) << "the template is deactivated again";
}

// An entry's position in the registry is its identity, so a vanished citizen leaves a hole and the
// others keep their indices.
TEST_F(World, RegistryLookupsSkipEmptySlotsAndSuccessorsTakeTheNextId) {
    floor(30.0f);
    population({{0, 0, 0}});
    for (int k = 0; k < 3; ++k) CitizenFactory::criaGajo_Producao(k, 1.0f);
    ASSERT_EQ(CitizenFactory::listaGajos.size(), 3u);
    Ref<GajoCitizen> second = CitizenFactory::listaGajos[1];
    // Empties the slot without shrinking the list. Id 2 is therefore still found at index 2, and
    // id 0 now gives -1.
    CitizenFactory::listaGajos[0] = nullptr;
    EXPECT_EQ(CitizenFactory::getIndexGajo(2), 2);
    EXPECT_EQ(CitizenFactory::getIndexGajo(0), -1);
    EXPECT_EQ(CitizenFactory().getIndexGajo(second), 1);
    // An empty reference gives -1 even though slot 0 is empty too, so the two are not matched with
    // each other.
    EXPECT_EQ(CitizenFactory().getIndexGajo(Ref<GajoCitizen>()), -1);

    std::vector<int> genome = citizen(2).blueprint->dna;
    // The empty slot still counts as an entry. With three entries beforehand the new citizen gets
    // id 3, but its name ends in 3 - 1 = 2, so an id cannot be read from a name.
    CitizenFactory::createGajo(genome);
    ASSERT_EQ(CitizenFactory::listaGajos.size(), 4u);
    EXPECT_EQ(citizen(3).id, 3);
    EXPECT_EQ(citizen(3).gameObject().name().substr(citizen(3).gameObject().name().size() - 1), "2")
        << "suffix = entries before it was appended - 1";
}

TEST_F(World, PlacementToleratesOneNeighbourAndRejectsTwo) {
    floor(3.0f);  // a walkable patch of about 2 m × 2 m: every mesh point is within 2 m of its centre
    population({{0, 0, 0}});
    auto standAt = [&](const Vector3& p) {
        GameObject& o = Instantiate(*model("Adulto1"), p, QuatIdentity);
        o.AddComponent<GajoFollower>();
    };
    // Lies well off the 3 m floor, so getting exactly this point back can only mean that no place
    // was found.
    Vector3 far(5.0f, 0.0f, 5.0f);  // candidates all map onto the patch
    standAt({0, 0, 0});
    Vector3 p = CitizenFactory::v3GetValidCoordinate(far, 1.0f);
    // The patch reaches about 1 m each way, so its corners are about 1.41 m from the centre and
    // 1.5 covers every point on it.
    EXPECT_LT(Distance(p, Vector3(0, 0, 0)), 1.5f) << "one agent within 2.0 is tolerated";
    // The patch point farthest from this second agent is the corner near (-1, -1), at about 1.56
    // m. Both agents are thus within 2.0 of every candidate, and none can pass.
    standAt({0.2f, 0, 0});
    p = CitizenFactory::v3GetValidCoordinate(far, 1.0f);
    EXPECT_EQ(p, far) << "after 250 rejected tries the position itself is returned";
}

// Goal points are appended from the anchors in the same order each time, so an index below the
// number of anchors means the same place however long the list has grown.
TEST_F(World, GoalPointsCycleAndGrowOnEveryInitialisation) {
    floor(30.0f);
    population({{5, 0, 5}, {-5, 0, 5}, {5, 0, -5}});
    CitizenFactory::criaGajo_Producao(0, 1.0f);
    WalkerAI& w = *citizen(0).walker;
    ASSERT_EQ(w.goalPoints.size(), 3u);
    // Starts on the last of the three points, so that the next step has to wrap round to 0.
    w.currentGoalPoint = 2;
    w.getNextGoalPoint();
    EXPECT_EQ(w.currentGoalPoint, 0);
    EXPECT_EQ(w.preferedPosition, Vector3(5, 0, 5));
    w.initializeGoalPoints();
    ASSERT_EQ(w.goalPoints.size(), 6u);
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(w.goalPoints[k], w.goalPoints[k + 3]);
    // However long the list, the current goal point is drawn from [0, number of anchors).
    std::set<int> drawn;
    // Each round adds three more points, so the list grows from 6 to 126. With an even draw, the
    // chance that 40 rounds miss one of the three indices is below one in a million.
    for (int k = 0; k < 40; ++k) {
        w.initializeGoalPoints();
        ASSERT_LT(w.currentGoalPoint, 3) << "after " << w.goalPoints.size() << " goal points";
        ASSERT_GE(w.currentGoalPoint, 0);
        EXPECT_EQ(w.preferedPosition, w.goalPoints[static_cast<size_t>(w.currentGoalPoint)]);
        drawn.insert(w.currentGoalPoint);
    }
    EXPECT_EQ(drawn.size(), 3u);
    // The target is the navigation agent's destination, both ways.
    w.setTarget({-5, 0, -5});
    frames(1);
    EXPECT_NEAR(w.target().x, -5.0f, 0.3f);
    EXPECT_NEAR(w.target().z, -5.0f, 0.3f);
}

// The navigation agent plans the route while the animation moves the body, so the test checks both
// that citizens get somewhere and that plan and body stay together.
TEST_F(World, CitizensWalkByRootMotionTowardTheirGoals) {
    floor(40.0f);
    population({{12, 0, 12}, {-12, 0, -12}});
    for (int k = 0; k < 4; ++k) CitizenFactory::criaGajo_Producao(k, 3.0f);
    std::vector<Vector3> start;
    for (auto& g : CitizenFactory::listaGajos) start.push_back(g->transform().position());
    advance(15.0);
    int walked = 0;
    for (size_t k = 0; k < start.size(); ++k) {
        GajoCitizen& c = citizen(k);
        Navigation& nav = *c.walker->navigation();
        NavMeshAgent& agent = *c.GetComponent<NavMeshAgent>();
        EXPECT_FALSE(agent.updatePosition) << "the agent only plans";
        EXPECT_EQ(nav.RAIO, 0.5f);
        // 0.625 is 1.25 times the RAIO of 0.5 checked above.
        EXPECT_FLOAT_EQ(nav.PERTO_MAS_DIALOGO_SER_POSSIVEL, 0.625f);
        EXPECT_NE(nav.locomotionMode, Navigation::LocomotionMode::OUTSIDE_NAVMESH);
        // The planned position stays close to the body: the character carries the motion.
        EXPECT_LT(Distance(agent.nextPosition(), c.transform().position()), 1.5f);
        // Adds 1 when the citizen is more than 4 m from its start in a straight line. One that
        // walked and came back does not count, which is why three out of four is enough.
        walked += Distance(start[k], c.transform().position()) > 4.0f;
    }
    EXPECT_GE(walked, 3) << logText();
    EXPECT_FALSE(logged("Please define a navmesh!"));
}

TEST_F(World, AZombieWalksToItsCemeteryAndIsReborn) {
    floor(40.0f);
    population({{12, 0, 12}, {-12, 0, -12}});
    CitizenFactory::criaGajo_Producao(0, 1.0f);
    GajoCitizen& c = citizen(0);
    advance(1.5);
    c.deathRadius = 2.0f;  // close enough to see the walk
    WalkerAI& w = *c.walker;
    // Picks the anchor on the far side. The two are about 34 m apart, so a citizen within 12 m of
    // one is at least 21 m from the other and has a real walk ahead.
    w.cemiterio = Distance(c.transform().position(), Vector3(12, 0, 12)) < 12.0f ? Vector3(-12, 0, -12)
                                                                                 : Vector3(12, 0, 12);
    // Kept as a copy, so the distance checks after the rebirth do not depend on what the field
    // holds by then.
    Vector3 cemetery = w.cemiterio;
    // Energy below zero is what turns the citizen into a zombie, within the two frames that
    // follow.
    c.metabolism->energy = -1.0f;
    frames(2);
    ASSERT_EQ(c.iEstado, GajoCitizen::GajoState::ZOMBIE);
    float before = Distance(c.transform().position(), cemetery);
    bool reborn = false;
    // Looks once a second for up to 60 seconds and stops at the first sign of life. The reborn
    // citizen has had at most a second to walk off, hence the limit of 4 m against a death radius
    // of 2 m.
    for (int s = 0; s < 60 && !reborn; ++s) {
        advance(1.0);
        reborn = c.iEstado == GajoCitizen::GajoState::VIVO;
    }
    ASSERT_TRUE(reborn) << "distance left " << Distance(c.transform().position(), cemetery);
    EXPECT_LT(Distance(c.transform().position(), cemetery), 4.0f);
    EXPECT_GT(before, 10.0f);
    // Initialisation appends, so without the clearing there would be 4 points here instead of 2.
    EXPECT_EQ(w.goalPoints.size(), 2u) << "goal points set up again after being cleared";
}

// One call on one citizen links both: each handler reports the interaction and both walkers stop
// at once. Turning and release need time.
TEST_F(World, TwoLinkedCitizensStopFaceEachOtherAndAreReleased) {
    floor(30.0f);
    population({{0, 0, 0}});
    CitizenFactory::criaGajo_Producao(0, 1.0f);
    CitizenFactory::criaGajo_Producao(1, 1.0f);
    advance(1.2);
    GajoCitizen& a = citizen(0);
    GajoCitizen& b = citizen(1);
    // Within the link range (1.5 m) but not so close that they step back (0.75 m).
    b.transform().setPosition(a.transform().position() + a.transform().forward() * 1.2f);
    a.startInteraction(&b, 2.0f);
    InteractionHandler& ha = *a.handler();
    InteractionHandler& hb = *b.handler();
    EXPECT_TRUE(ha.isInteracting);
    EXPECT_TRUE(hb.isInteracting);
    EXPECT_EQ(ha.interactingPartner(), &b);
    EXPECT_EQ(a.walker->navigation()->locomotionMode, Navigation::LocomotionMode::MODE_STOPPED);
    EXPECT_EQ(b.walker->navigation()->locomotionMode, Navigation::LocomotionMode::MODE_STOPPED);
    advance(1.0);
    ASSERT_TRUE(ha.isInteracting && hb.isInteracting) << "a link lasts at least 2 s";
    auto facing = [](const GajoCitizen& x, const GajoCitizen& y) {
        // The dot product is 1 when x looks straight at y; 0.9 allows about 26 degrees to either
        // side.
        return Dot(x.transform().forward(), Normalized(y.transform().position() - x.transform().position()));
    };
    EXPECT_GT(facing(a, b), 0.9f);
    EXPECT_GT(facing(b, a), 0.9f) << "the partner that faced away has turned round";
    EXPECT_TRUE(a.GetComponent<Animator>()->GetBool("frente_a_frente"));
    bool released = false;
    // Waits up to 10 seconds in quarter-second steps, because the link has a minimum length but no
    // exact end is assumed. Both flags and both partners must be clear in the same sample.
    for (int s = 0; s < 40 && !released; ++s) {
        advance(0.25);
        released =
            !ha.isInteracting && !hb.isInteracting && !ha.interactingPartner() && !hb.interactingPartner();
    }
    EXPECT_TRUE(released);
    EXPECT_EQ(ha.interactionState, InteractionHandler::InteractionState::NEPIA);
    // Walking is checked a little later than the release, to give the walkers time to leave the
    // stopped mode.
    advance(0.5);
    EXPECT_NE(a.walker->navigation()->locomotionMode, Navigation::LocomotionMode::MODE_STOPPED);
}

TEST_F(World, AOneStateWorkerProducesOnlyNearItsBase) {
    floor(30.0f);
    GameObject& base = marker("Base", {0, 0, 0});
    // The fields are set before init() is called. With isWalkingAgent off the worker stays where
    // it is put, so its x alone decides whether it may produce.
    auto make = [&](float x) -> GajoWorker& {
        GameObject& o = Instantiate(*model("Padeiro"), Vector3(x, 0, 0), QuatIdentity);
        o.SetActive(true);
        GajoWorker& w = o.AddComponent<GajoWorker>();
        w.basePositionTr = &base.transform();
        w.isWalkingAgent = false;
        w.classe_animacao = 1;
        w.init();
        return w;
    };
    // The two stand on opposite sides of the base, at 4.8 m and 5.2 m, so the limit for producing
    // lies between these distances.
    GajoWorker& near = make(4.8f);
    GajoWorker& far = make(-5.2f);
    frames(2);
    EXPECT_EQ(near.state, GajoWorker::estado::PRODUCAO);
    EXPECT_EQ(far.state, GajoWorker::estado::BASE);
    EXPECT_EQ(near.chemicals(), (std::array<float, 3>{100, 100, 100}));
    advance(5.1);
    EXPECT_EQ(near.state, GajoWorker::estado::PRODUCAO) << "produced again in the next frame";
    EXPECT_EQ(far.state, GajoWorker::estado::BASE);
    EXPECT_EQ(near.animator->GetInteger("Num_Mercadeiro"), 1);
}

// Calls the factory directly with one definition, without a manager, and follows the worker
// through a full round and into the next production.
TEST_F(World, AWorkerCyclesBetweenItsBaseAndItsDeliveryPlace) {
    floor(40.0f);
    ClassWorkerProducao def;
    def.tipo = Profession::ProfessionType::Two_States;
    def.count = 1;
    def.boneco = model("Carteiro");
    def.posicaoInicial = &marker("Post", {-10, 0, 0}).transform();
    def.posicaoDelivery = &marker("Square", {10, 0, 0}).transform();
    def.animacaoInicial = *AnimationClip::Load("Hivewalk/Animations/Vender");
    def.animacao2 = *AnimationClip::Load("Hivewalk/Animations/Negociar");
    CitizenFactory::listaDefinicaoWorkers = {def};
    CitizenFactory().GenerateWorkingPopulation();
    ASSERT_EQ(CitizenFactory::listaProdutores.size(), 1u);
    GajoWorker& w = *CitizenFactory::listaProdutores[0];
    EXPECT_TRUE(w.isWalkingAgent);
    EXPECT_EQ(w.classe_animacao, 1);
    std::vector<GajoWorker::estado> seen{w.state};
    // Looks after every single frame, so that a short state is not missed, and records only
    // changes. It ends at the sixth state or after 3600 frames.
    for (int f = 0; f < 60 * 60 && seen.size() < 6; ++f) {
        frames(1);
        if (w.state != seen.back()) seen.push_back(w.state);
    }
    using E = GajoWorker::estado;
    EXPECT_EQ(seen, (std::vector<E>{E::BASE, E::PRODUCAO, E::ENTREGA, E::TRANSACIONA, E::BASE, E::PRODUCAO}));
    // The two places are 20 m apart, so being within 5 m of the first shows that the worker really
    // walked back before producing again.
    EXPECT_LT(Distance(w.transform().position(), Vector3(-10, 0, 0)), 5.0f);
}

TEST_F(World, AWorkersGenomeCarriesItsGoodsKind) {
    std::vector<int> bits(42, 1);
    struct Case {
        int kind;
        std::vector<int> code;
    } cases[] = {{0, {0, 0, 0}}, {1, {0, 0, 1}}, {4, {1, 0, 0}}, {6, {1, 1, 0}}};
    for (const Case& c : cases) {
        std::vector<int> g(42, 0);
        // The kind is written as three bits into places 10 to 12 of the genome, highest bit first:
        // 4 becomes 1, 0, 0 and 6 becomes 1, 1, 0.
        GajoWorker::writeResourceCode(g, c.kind);
        EXPECT_EQ(std::vector<int>(g.begin() + 10, g.begin() + 13), c.code) << c.kind;
    }
    GajoWorker::writeResourceCode(bits, 7);  // h writes nothing
    EXPECT_EQ(std::vector<int>(bits.begin() + 10, bits.begin() + 13), (std::vector<int>{1, 1, 1}));
}

TEST_F(World, AnAdultCompanionKeepsBesideItsLeader) {
    floor(40.0f);
    population({{12, 0, 12}, {-12, 0, -12}});
    CitizenFactory::criaGajo_Producao(0, 1.0f);
    GajoCitizen& leader = citizen(0);
    GameObject& f =
        Instantiate(*model("Adulto2"), leader.transform().position() + Vector3(1, 0, 0), QuatIdentity);
    GajoFollower& follower = f.AddComponent<GajoFollower>();
    follower.init(Ref<Gajo>(&leader), GajoFollower::WalkingMode::ADULT);
    EXPECT_TRUE(follower.isReady);
    EXPECT_FLOAT_EQ(follower.runningDistance, 2.0f);
    Vector3 leaderStart = leader.transform().position();
    float worst = 0.0f;
    for (int s = 0; s < 40; ++s) {
        advance(0.5);
        // Skips the first six samples while the pair gets going, then keeps the largest gap seen
        // from 3.5 s on.
        if (s >= 6) worst = std::max(worst, agentDistance(leader, follower));
    }
    // Without this check, a leader that never moved would make the distance test pass for nothing.
    EXPECT_GT(Distance(leaderStart, leader.transform().position()), 4.0f) << "the leader went somewhere";
    EXPECT_LT(worst, 6.0f) << "the companion stays with its leader";

    // Without its leader the follower stops and stays.
    Destroy(&leader.gameObject());
    // The variable leader is a plain reference and must not be used from here on; only the
    // follower is examined.
    frames(3);
    EXPECT_EQ(follower.walker->navigation()->locomotionMode, Navigation::LocomotionMode::MODE_STOPPED);
    EXPECT_TRUE(logged("lost its leader"));
}

// The template brings its own manager settings, so instantiating it is enough to start the
// population.
TEST_F(World, TheSchoolYardPopulationDropsIntoAFlatArea) {
    floor(30.0f);
    GameObject* yard = Resources::LoadTemplate("templates/SchoolYardPopulation");
    ASSERT_NE(yard, nullptr);
    GameObject& copy = Instantiate(*yard, Vector3(0.0f), QuatIdentity);
    EXPECT_EQ(copy.name(), "Hive Walk");
    // At one citizen every 0.05 s, as in the first test, twelve need about 0.6 s, so one second is
    // enough.
    advance(1.0);
    EXPECT_EQ(CitizenFactory::listaGajos.size(), 12u);
    EXPECT_EQ(CitizenFactory::listaProdutores.size(), 1u);
    for (auto& g : CitizenFactory::listaGajos) {
        Vector3 p = g->transform().position();
        // Takes the larger of the two offsets because the floor is a square reaching 15 m from its
        // centre, not a circle.
        EXPECT_LE(std::max(std::fabs(p.x), std::fabs(p.z)), 15.0f);
    }
    EXPECT_FALSE(logged("Please define a navmesh!"));
}

// Covers the three outcomes of Instance(): creating an object, adopting one already in the scene,
// and returning nothing after destruction. The last must stay at the end, as Global is not created
// again afterwards.
TEST_F(World, SingletonFindsOrCreatesItsInstance) {
    Ref<Global> made = Global::Instance();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->gameObject().name(), "(singleton) Global");
    EXPECT_TRUE(
        logged("[Singleton] An instance of Global is needed in the scene, so '(singleton) Global' was "
               "created with DontDestroyOnLoad."));
    EXPECT_EQ(Global::Instance(), made) << "recorded once";

    GameObject& holder = GameObject::Create("Factory holder");
    holder.AddComponent<CitizenFactory>();
    EXPECT_TRUE(CitizenFactory::Instance());
    EXPECT_TRUE(logged("[Singleton] Using instance already created: Factory holder"));

    Destroy(&made->gameObject());
    // The destruction takes effect during this frame; only then does Instance() return an empty
    // reference.
    frames(1);
    EXPECT_FALSE(Global::Instance());
    EXPECT_TRUE(
        logged("[Singleton] Instance 'Global' already destroyed on application quit. Won't create again - "
               "returning null."));
}
