// The genetic diversity indices over genome bits 13..15.

#include <cmath>

#include "population/agents/DNA.h"
#include "population/agents/GajoCitizen.h"
#include "population/world/CitizenFactory.h"
#include "population/world/PopulationStats.h"
#include "population/world/WorldFixture.h"

using namespace hp;

class Diversity : public test::WorldFixture {
protected:
    // A registered citizen (not set up: only its state and genome matter here) in genome class `cls`.
    GajoCitizen& add(int cls, GajoCitizen::GajoState state = GajoCitizen::GajoState::VIVO) {
        GameObject& o = GameObject::Create("C");
        GajoCitizen& c = o.AddComponent<GajoCitizen>();
        DNA& d = o.AddComponent<DNA>();
        d.dna[13] = (cls >> 2) & 1;
        d.dna[14] = (cls >> 1) & 1;
        d.dna[15] = cls & 1;
        c.blueprint = &d;
        c.iEstado = state;
        CitizenFactory::listaGajos.push_back(&c);
        return c;
    }
};

TEST_F(Diversity, OneClassHasNoDiversity) {
    for (int k = 0; k < 5; ++k) add(6);
    DiversityIndices d = DiversityIndices::compute();
    EXPECT_EQ(d.alive, 5);
    EXPECT_EQ(d.counts[6], 5);
    EXPECT_FLOAT_EQ(d.shannon, 0.0f);
    EXPECT_FLOAT_EQ(d.evenness, 0.0f);
}

TEST_F(Diversity, AnEvenSpreadIsPerfectlyEven) {
    for (int cls = 0; cls < 8; ++cls) add(cls), add(cls);
    CitizenFactory::listaGajos.push_back(nullptr);  // an empty slot is skipped
    DiversityIndices d = DiversityIndices::compute();
    EXPECT_NEAR(d.shannon, std::log(8.0f), 1e-5f);
    EXPECT_NEAR(d.evenness, 1.0f, 1e-5f);
}

TEST_F(Diversity, NoLiveCitizensGivesZeroesAndTheDeadStillCountInTheClasses) {
    add(1, GajoCitizen::GajoState::ZOMBIE);
    add(2, GajoCitizen::GajoState::MORTO);
    DiversityIndices none = DiversityIndices::compute();
    EXPECT_EQ(none.alive, 0);
    EXPECT_EQ(none.shannon, 0.0f);
    EXPECT_EQ(none.evenness, 0.0f);
    // One live citizen next to the zombie: the zombie's class still counts, so p sums to 2.
    add(1);
    DiversityIndices d = DiversityIndices::compute();
    EXPECT_EQ(d.alive, 1);
    EXPECT_EQ(d.counts[1], 2);
    EXPECT_FLOAT_EQ(d.p[1], 2.0f);
    EXPECT_FLOAT_EQ(d.p[2], 1.0f);
    EXPECT_NEAR(d.shannon, -(2.0f * std::log(2.0f)), 1e-5f);

    Log().calculaIndices();
    EXPECT_TRUE(logged("Evenness "));
    EXPECT_TRUE(logged(" Shannon "));
}
