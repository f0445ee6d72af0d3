// The crowd's grids against the plain scans they replace, on seeded random crowds: clusters (so that
// crowding replaces targets), lattice points (exact ties at equal distance), empty cells, busy, dead,
// removed and off-layer agents.

#include <gtest/gtest.h>

#include <random>

#include "platform/core/Engine.h"
#include "platform/core/Layers.h"
#include "platform/nav/NavMeshAgent.h"
#include "population/agents/AgentFixture.h"
#include "population/world/CrowdIndex.h"

using namespace hp;
using namespace hp::test;

namespace {

const std::vector<int>& genomeOf(const GajoCitizen& c) {
    static const std::vector<int> empty;
    return c.blueprint ? c.blueprint->dna : empty;
}

struct Sensed {
    GajoCitizen* prey = nullptr;
    float preyDistance = 999999.0f;
    GajoCitizen* mate = nullptr;
    float mateDistance = 999999.0f;
    int interacting = 0;
    int neighbours = 0;
};

// The sensing step as a scan over every citizen and every agent, in list and creation order.
Sensed plainScan(const GajoCitizen& o) {
    Sensed s;
    const Vector3 here = o.position();
    const std::vector<int>& mine = genomeOf(o);
    for (const Ref<GajoCitizen>& ref : CitizenFactory::listaGajos) {
        GajoCitizen* c = ref.get();
        if (!c || c->id == o.id || c->iEstado != GajoCitizen::GajoState::VIVO) continue;
        float d = Distance(here, c->position());
        bool busy = c->handler() && c->handler()->isInteracting;
        if (d < s.preyDistance && !busy && BehaviorAI::matchesAsPrey(mine, genomeOf(*c))) {
            s.prey = c;
            s.preyDistance = d;
        }
        if (d < s.mateDistance && !busy && BehaviorAI::matchesAsMate(mine, genomeOf(*c))) {
            s.mate = c;
            s.mateDistance = d;
        }
        if (d < o.hitDistance + 1.0f) ++s.interacting;
        if (d < o.proxemia) ++s.neighbours;
    }
    float r = 5.0f * o.navAgent()->radius;
    int gajos = LayerMask::NameToLayer("Gajos");
    int mateCrowd = 0, preyCrowd = 0;
    GajoCitizen *altMate = nullptr, *altPrey = nullptr;
    for (Gajo* g : FindObjectsOfType<Gajo>()) {
        if (g->gameObject().layer() != gajos) continue;
        Vector3 p = g->transform().position();
        auto* c = dynamic_cast<GajoCitizen*>(g);
        if (s.mate) {
            if (Distance(p, s.mate->position()) < r)
                ++mateCrowd;
            else if (c && BehaviorAI::matchesAsMate(mine, genomeOf(*c)))
                altMate = c;
        }
        if (s.prey) {
            if (Distance(p, s.prey->position()) < r)
                ++preyCrowd;
            else if (c && BehaviorAI::matchesAsPrey(mine, genomeOf(*c)))
                altPrey = c;
        }
    }
    if (mateCrowd > 5) s.mate = altMate;
    if (preyCrowd > 5) s.prey = altPrey;
    return s;
}

class CrowdIndexTest : public AgentFixture {
protected:
    void SetUp() override {
        AgentFixture::SetUp();
        if (LayerMask::NameToLayer("Gajos") < 0) LayerMask::define(8, "Gajos");
    }

    std::vector<int> randomGenome() {
        std::vector<int> g(42, 0);
        for (int& b : g) b = static_cast<int>(rng() & 1u);
        return g;
    }

    // A crowd of about `n` citizens plus a few bare agents: a third in tight clusters, a third on
    // whole-metre lattice points, the rest uniform; then busy, dead, removed and off-layer members.
    void makeCrowd(int n) {
        std::uniform_real_distribution<float> field(-18.0f, 18.0f), jitter(-1.2f, 1.2f);
        std::uniform_int_distribution<int> lattice(-9, 9);
        std::vector<Vector3> centres;
        for (int k = 0; k < 5; ++k) centres.push_back(Vector3(field(rng), 0.0f, field(rng)));
        for (int k = 0; k < n; ++k) {
            Vector3 p;
            switch (k % 3) {
                case 0: {
                    const Vector3& c = centres[static_cast<size_t>(k) % centres.size()];
                    p = c + Vector3(jitter(rng), 0.0f, jitter(rng));
                    break;
                }
                case 1:
                    p = Vector3(static_cast<float>(lattice(rng)) * 2.0f, 0.0f,
                                static_cast<float>(lattice(rng)) * 2.0f);
                    break;
                default:
                    p = Vector3(field(rng), 0.0f, field(rng));
            }
            GajoCitizen& c = citizen(p, randomGenome());
            c.transform().setPosition(p);  // the set-up may have snapped it
        }
        for (int k = 0; k < 6; ++k) {
            GameObject& go = GameObject::Create("Bare" + std::to_string(k));
            go.transform().setPosition(centres[static_cast<size_t>(k) % centres.size()]);
            go.setLayer(LayerMask::NameToLayer("Gajos"));
            go.AddComponent<Gajo>();
        }
        auto& list = CitizenFactory::listaGajos;
        for (size_t k = 0; k < list.size(); ++k) {
            GajoCitizen* c = list[k].get();
            switch (k % 11) {
                case 3:
                    link(*c).isInteracting = true;
                    break;
                case 5:
                    c->iEstado = GajoCitizen::GajoState::ZOMBIE;
                    break;
                case 7:
                    c->gameObject().setLayer(0);  // seen by sensing, not by crowding
                    break;
                default:
                    break;
            }
        }
        // One slot emptied with its object kept, one with its object destroyed.
        list[9].reset();
        Destroy(list[20]->gameObject());
        engine().flushPending();
        list[20].reset();
    }

    void expectSameAsPlainScan() {
        int checked = 0, replaced = 0, ties = 0;
        for (const Ref<GajoCitizen>& ref : CitizenFactory::listaGajos) {
            GajoCitizen* c = ref.get();
            if (!c || c->iEstado != GajoCitizen::GajoState::VIVO) continue;
            Sensed want = plainScan(*c);
            BehaviorAI& b = mind(*c);
            b.scanNeighbourhood();
            SCOPED_TRACE(testing::Message() << "citizen " << c->id);
            EXPECT_EQ(b.closestPrey.get(), want.prey);
            EXPECT_EQ(b.closestMate.get(), want.mate);
            EXPECT_EQ(b.distanceToClosestPrey, want.preyDistance);
            EXPECT_EQ(b.distanceToClosestMate, want.mateDistance);
            EXPECT_EQ(c->bInteractingNeighbours, static_cast<uint8_t>(want.interacting));
            EXPECT_EQ(c->bNumNeighbours, static_cast<uint8_t>(want.neighbours));
            ++checked;
            if (want.mate && Distance(want.mate->position(), c->position()) != want.mateDistance) ++replaced;
            // A tie: another matching citizen at exactly the chosen distance, later in the list.
            for (const Ref<GajoCitizen>& other : CitizenFactory::listaGajos)
                if (other && other.get() != want.mate && other.get() != c && want.mate &&
                    Distance(other->position(), c->position()) == want.mateDistance)
                    ++ties;
        }
        // The crowd must exercise what it is meant to.
        EXPECT_GT(checked, 100);
        EXPECT_GT(replaced, 0) << "no crowded mate was replaced";
        EXPECT_GT(ties, 0) << "no tie at equal distance";
    }

    std::mt19937 rng{12345};
};

TEST_F(CrowdIndexTest, SensingMatchesThePlainScan) {
    makeCrowd(240);
    expectSameAsPlainScan();
    // Moving agents and changing who is busy between scans: the answers follow.
    auto& list = CitizenFactory::listaGajos;
    for (size_t k = 0; k < list.size(); k += 4)
        if (GajoCitizen* c = list[k].get())
            c->transform().setPosition(c->position() + Vector3(0.5f, 0.0f, -1.0f));
    for (size_t k = 0; k < list.size(); k += 13)
        if (GajoCitizen* c = list[k].get()) link(*c).isInteracting = !link(*c).isInteracting;
    expectSameAsPlainScan();
}

TEST_F(CrowdIndexTest, SparseCrowdAndFarTargets) {
    // Few citizens far apart: most cells are empty and the nearest match lies many rings out.
    for (int k = 0; k < 12; ++k) {
        Vector3 p(-18.0f + 3.0f * static_cast<float>(k), 0.0f, k % 2 ? 17.5f : -17.5f);
        citizen(p, randomGenome()).transform().setPosition(p);
    }
    for (const Ref<GajoCitizen>& ref : CitizenFactory::listaGajos) {
        Sensed want = plainScan(*ref);
        mind(*ref).scanNeighbourhood();
        EXPECT_EQ(mind(*ref).closestPrey.get(), want.prey);
        EXPECT_EQ(mind(*ref).closestMate.get(), want.mate);
        EXPECT_EQ(mind(*ref).distanceToClosestMate, want.mateDistance);
    }
}

TEST_F(CrowdIndexTest, PlacementCountsMatchTheScanOverEveryAgent) {
    makeCrowd(150);
    const CrowdIndex& index = CrowdIndex::forPlacement();
    std::uniform_real_distribution<float> field(-19.0f, 19.0f);
    int crowded = 0;
    for (int k = 0; k < 400; ++k) {
        // Half of the probes on an agent itself, where the counts are highest.
        Vector3 p = k % 2 ? Vector3(field(rng), 0.0f, field(rng))
                          : FindObjectsOfType<Gajo>()[static_cast<size_t>(k) % 50]->transform().position();
        int want = 0;
        for (Gajo* g : FindObjectsOfType<Gajo>())
            if (Distance(g->transform().position(), p) < 2.0f) ++want;
        EXPECT_EQ(index.countPopulationNear(p, 2.0f, false), want) << p.x << " " << p.z;
        if (want >= 2) ++crowded;
    }
    EXPECT_GT(crowded, 0);
}

TEST_F(CrowdIndexTest, CitizensMadeByTheFactoryJoinThePlacementGrid) {
    // The factory adds its agents to the grid as it makes them (no rebuild between two of them); the
    // counts must still see every one, including those beyond the grid's first bounds.
    GameObject& adult = GameObject::Create("Adult");
    CitizenFactory::listaTemplates_Adults_Production.push_back(&adult);
    CitizenFactory::anchors_Production[0]->transform().setPosition(Vector3(-15.0f, 0.0f, -15.0f));
    citizen(Vector3(-15.0f, 0.0f, -15.0f));
    std::uniform_real_distribution<float> field(-19.0f, 19.0f);
    for (int k = 0; k < 120; ++k) {
        if (k == 60)
            CitizenFactory::anchors_Production[0]->transform().setPosition(Vector3(15.0f, 0.0f, 15.0f));
        CitizenFactory::criaGajo_Producao(k, 6.0f);
        const CrowdIndex& index = CrowdIndex::forPlacement();
        for (int probe = 0; probe < 10; ++probe) {
            Vector3 p = probe % 2 ? Vector3(field(rng), 0.0f, field(rng))
                                  : CitizenFactory::listaGajos.back()->position() + Vector3(0.5f, 0.0f, 0.0f);
            int want = 0;
            for (Gajo* g : FindObjectsOfType<Gajo>())
                if (Distance(g->transform().position(), p) < 2.0f) ++want;
            ASSERT_EQ(index.countPopulationNear(p, 2.0f, false), want) << "after citizen " << k;
        }
    }
    EXPECT_EQ(CitizenFactory::listaGajos.size(), 121u);
}

TEST(DietCode, PackedMatchesAgreeWithTheGenomeRules) {
    // Every combination of the six compared positions, both ways round.
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) {
            std::vector<int> o(42, 0), g(42, 0);
            for (int k = 0; k < 6; ++k) {
                o[static_cast<size_t>(10 + k)] = (a >> k) & 1;
                g[static_cast<size_t>(10 + k)] = (b >> k) & 1;
            }
            DietCode co = DietCode::of(o), cg = DietCode::of(g);
            ASSERT_TRUE(co.exact && cg.exact);
            ASSERT_EQ(DietCode::prey(co, cg), BehaviorAI::matchesAsPrey(o, g)) << a << " " << b;
            ASSERT_EQ(DietCode::mate(co, cg), BehaviorAI::matchesAsMate(o, g)) << a << " " << b;
        }
    // Values other than 0 and 1, and short genomes, are flagged for the plain comparison.
    std::vector<int> odd(42, 0);
    odd[12] = 2;
    EXPECT_FALSE(DietCode::of(odd).exact);
    EXPECT_TRUE(DietCode::of(std::vector<int>{}).exact);
    EXPECT_EQ(DietCode::of(std::vector<int>{}).bits, 0);
}

}  // namespace
