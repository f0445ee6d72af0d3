// Genome decoding and mutation, the bit-string helpers and the metabolism.

#include <gtest/gtest.h>

#include <cmath>

#include "population/agents/AgentFixture.h"
#include "population/agents/utils.h"

using namespace hp;
using namespace hp::test;

namespace {

// The getters are tested on hand-set genomes, while drawing and mutation go through
// initializeGType, which takes a parent genome or null. A fresh DNA is built for each case, so no
// result depends on an earlier one.
class GenomeTest : public AgentFixture {
protected:
    // Writes the bits straight into dna without initializeGType, so the getters read exactly
    // these. Tests that call initializeGType themselves pass an empty list.
    DNA& genome(const std::vector<int>& bits) {
        DNA& d = GameObject::Create("Genome").AddComponent<DNA>();
        d.dna = bits;
        return d;
    }
};

TEST_F(GenomeTest, GroupsReadFirstBitLeastSignificant) {
    struct Case {
        std::vector<int> bits;
        int sleep, p, a, d, connectedness, tolerance;
    };
    // Each row lists the positions set to 1. Bits 19 and 21 are the first and third of the sleep
    // group, so they give 1 + 4 = 5; bit 27 is the sixth of its group and gives 32. Bits 34 and 39
    // together give 1 + 32 = 33.
    const Case cases[] = {
        {genomeWith({}), 0, 0, 0, 0, 0, 0},
        {genomeWith({22}), 0, 1, 0, 0, 0, 0},
        {genomeWith({27}), 0, 32, 0, 0, 0, 0},
        {genomeWith({19, 21}), 5, 0, 0, 0, 0, 0},
        {genomeWith({22, 23, 24, 25, 26, 27, 28, 34, 39}), 0, 63, 1, 33, 0, 0},
        {genomeWith({13, 41}), 0, 0, 0, 0, 1, 2},
        {genomeWith({14, 40, 41}), 0, 0, 0, 0, 2, 3},
    };
    for (const Case& c : cases) {
        DNA& d = genome(c.bits);
        EXPECT_EQ(d.getSleepCycle(), c.sleep);
        EXPECT_EQ(d.getP(), c.p);
        EXPECT_EQ(d.getA(), c.a);
        EXPECT_EQ(d.getD(), c.d);
        EXPECT_EQ(d.getConnectedness(), c.connectedness);
        EXPECT_EQ(d.getEnergyTolerance(), c.tolerance);
    }
    DNA& ones = genome(std::vector<int>(42, 1));
    // Personality is the group value over 63, the most that six bits can hold, so it runs from 0
    // to 1.
    EXPECT_FLOAT_EQ(ones.getPersonality().x, 1.0f);
    EXPECT_FLOAT_EQ(ones.getPersonality().y, 1.0f);
    EXPECT_FLOAT_EQ(genome(genomeWith({22})).getPersonality().x, 1.0f / 63.0f);
}

TEST_F(GenomeTest, DrawnGenomeSetsAgingAndIntrospection) {
    DNA& d = genome({});
    // A null parent means a new genome is drawn instead of copied.
    d.initializeGType(nullptr);
    ASSERT_EQ(d.dna.size(), 42u);
    int ones = 0;
    for (int b : d.dna) {
        EXPECT_TRUE(b == 0 || b == 1);
        ones += b;
    }
    // If the bits are fair, 42 of them average 21 ones with a standard deviation of about 3.2, so
    // the bounds lie more than four deviations out and a failure points to the draw, not to
    // chance.
    EXPECT_GT(ones, 5);
    EXPECT_LT(ones, 37);
    // The first bit of each pair is the least significant, so a factor is 0 to 3 tenths: bits 0, 1
    // give 0.2.
    EXPECT_FLOAT_EQ(d.agingFactor, (d.dna[0] + 2 * d.dna[1]) * 0.1f);
    EXPECT_FLOAT_EQ(d.introspectionFactor, (d.dna[2] + 2 * d.dna[3]) * 0.1f);
}

TEST_F(GenomeTest, SuccessorMutatesAboutOneBitInTen) {
    Random::InitState(7);
    std::vector<int> parent = genomeWith({0, 1, 5, 13, 22, 30, 41});
    int flipped = 0, total = 0;
    for (int run = 0; run < 400; ++run) {
        DNA& d = genome({});
        d.initializeGType(&parent);
        ASSERT_EQ(d.dna.size(), parent.size());
        for (size_t i = 0; i < parent.size(); ++i) {
            EXPECT_TRUE(d.dna[i] == 0 || d.dna[i] == 1);
            flipped += d.dna[i] != parent[i];
            ++total;
        }
    }
    double rate = static_cast<double>(flipped) / total;
    // 400 runs of 42 bits make 16800 samples. At a rate of 0.1 the standard deviation is about
    // 0.0023, so the tolerance is some six deviations wide.
    EXPECT_NEAR(rate, 0.1, 0.015);
    // A value other than 0 or 1 mutates to 0.
    std::vector<int> odd(42, 7);
    bool sawZero = false;
    // Up to 840 bits are tried, each with about one chance in ten, so a run without a single zero
    // is practically impossible.
    for (int run = 0; run < 20 && !sawZero; ++run) {
        DNA& d = genome({});
        d.initializeGType(&odd);
        for (int b : d.dna) sawZero = sawZero || b == 0;
    }
    EXPECT_TRUE(sawZero);
}

TEST(UtilsTest, BitStrings) {
    EXPECT_EQ(utils::binaryValue("101"), 5);
    // Text is read with the last character least significant, as "0011" = 3 shows. In "1x1" the x
    // adds nothing but keeps its place, so the result is 4 + 1.
    EXPECT_EQ(utils::binaryValue("0011"), 3);
    EXPECT_EQ(utils::binaryValue("1x1"), 5);
    // The cast selects the pointer overload; null gives -1, which no string of bits yields.
    EXPECT_EQ(utils::binaryValue(static_cast<const std::string*>(nullptr)), -1);
    // Vectors run the other way from strings: the first element is least significant, so this is 1
    // + 4 + 8. In the next case the 2 is not a set bit and only the second place counts.
    EXPECT_EQ(utils::convertFromBinaryValue(std::vector<int>{1, 0, 1, 1}), 13);
    EXPECT_EQ(utils::convertFromBinaryValue(std::vector<int>{2, 1}), 2);
    EXPECT_EQ(utils::convertFromBinaryValue(static_cast<const std::vector<int>*>(nullptr)), -1);
    EXPECT_EQ(utils::reverse("abc"), "cba");
    // Index 3 is one past the end and yields an empty string. A valid index replaces one
    // character, and the replacement may be longer than one.
    EXPECT_EQ(utils::replaceChar("abc", 3, "z"), "");
    EXPECT_EQ(utils::replaceChar("abc", 1, "xy"), "axyc");
    EXPECT_EQ(utils::replaceChar("abc", 0, "z"), "zbc");
    EXPECT_TRUE(utils::arrayCompare({1, 0}, {1, 0}));
    EXPECT_FALSE(utils::arrayCompare({1, 0}, {1, 0, 0}));
    EXPECT_FALSE(utils::arrayCompare({1, 0}, {0, 1}));
}

class MetabolismTest : public AgentFixture {
protected:
    // The same bits go to a DNA component on the object and to initialize, so genome and
    // metabolism agree. The DNA is in place before the metabolism is added.
    Metabolism& body(const std::vector<int>& bits) {
        GameObject& go = GameObject::Create("Body");
        go.AddComponent<DNA>().dna = bits;
        Metabolism& m = go.AddComponent<Metabolism>();
        m.initialize(bits);
        return m;
    }
};

TEST_F(MetabolismTest, ChemicalsHeldFollowBitsTenToTwelve) {
    struct Case {
        std::vector<int> bits;
        bool held[3];
    };
    // Bits 10, 11 and 12 stand for chemicals 0, 1 and 2. With none of them set, chemical 2 is
    // still held, so a body has at least one source of energy.
    const Case cases[] = {
        {genomeWith({}), {false, false, true}},         {genomeWith({10}), {true, false, false}},
        {genomeWith({11, 12}), {false, true, true}},    {genomeWith({10, 11}), {true, true, false}},
        {genomeWith({10, 11, 12}), {true, true, true}},
    };
    for (const Case& c : cases) {
        Metabolism& m = body(c.bits);
        for (int i = 0; i < 3; ++i) {
            if (c.held[i]) {
                EXPECT_GE(m.chemicals[i], 0.0f);
                EXPECT_LE(m.chemicals[i], 199.0f);
                EXPECT_EQ(m.chemicals[i], std::floor(m.chemicals[i]));
            } else {
                // -1 marks a chemical that is not held, which keeps it apart from a held one whose
                // stock is 0.
                EXPECT_EQ(m.chemicals[i], -1.0f);
            }
        }
    }
}

TEST_F(MetabolismTest, ThresholdsAndInitialNeeds) {
    // The starting needs are random, so the ranges are tried on many bodies.
    for (int run = 0; run < 50; ++run) {
        Metabolism& low = body(genomeWith({}));
        // The thresholds fit 15 × (group value + 1): 15 for 0 and 60 for 3. The starting needs
        // then lie between 0.8 × threshold and 50 above that: 12 to 62, or 48 to 98.
        EXPECT_FLOAT_EQ(low.gajoFomeEnergyThereshold, 15.0f);
        EXPECT_FLOAT_EQ(low.connectednessLevelForSuccessThreshold, 15.0f);
        EXPECT_GE(low.energy, 12.0f);
        EXPECT_LE(low.energy, 62.0f);
        Metabolism& high = body(genomeWith({13, 14, 40, 41}));
        EXPECT_FLOAT_EQ(high.gajoFomeEnergyThereshold, 60.0f);
        EXPECT_FLOAT_EQ(high.connectednessLevelForSuccessThreshold, 60.0f);
        EXPECT_GE(high.energy, 48.0f);
        EXPECT_LE(high.energy, 98.0f);
        EXPECT_GE(high.connectedness, 48.0f);
        EXPECT_LE(high.connectedness, 98.0f);
        // Sleep cycle 7: the swap minute is 7 + trunc(r × 7 / 3), 7 to 9.
        Metabolism& sleeper = body(genomeWith({19, 20, 21}));
        EXPECT_GE(sleeper.day_night_cycle_duration, 7);
        EXPECT_LE(sleeper.day_night_cycle_duration, 9);
    }
}

TEST_F(MetabolismTest, ConvertEnergyPaysOnlyWholeConversions) {
    Metabolism& m = body(genomeWith({10, 11, 12}));
    m.speedOfChemicalConversion = 5.0f;
    // 20 - 5 = 15 pays 5. 3 - 5 = -2 is not above 0, so that stock drops but pays nothing, and -1
    // is left as it is.
    m.chemicals = {20.0f, 3.0f, -1.0f};  // only chemical 0 stays above 0 after the conversion
    EXPECT_FLOAT_EQ(m.convertEnergy(), 5.0f);
    EXPECT_FLOAT_EQ(m.chemicals[0], 15.0f);
    EXPECT_FLOAT_EQ(m.chemicals[1], -2.0f);
    EXPECT_FLOAT_EQ(m.chemicals[2], -1.0f);
    // 5 - 5 = 0 is not above 0 either, so a stock equal to the speed pays nothing.
    m.chemicals = {4.0f, 5.0f, 0.0f};  // nothing above the speed: nothing converts
    EXPECT_FLOAT_EQ(m.convertEnergy(), 0.0f);
    m.chemicals = {50.0f, 50.0f, 50.0f};
    EXPECT_FLOAT_EQ(m.convertEnergy(), 15.0f);
}

TEST_F(MetabolismTest, StepDecaysAndDigestsEveryEleventhStep) {
    Metabolism& m = body(genomeWith({10, 11, 12, 19}));  // sleep cycle 1: no swap in the first 30 s
    m.chemicals = {100.0f, 100.0f, 100.0f};
    m.energy = 50.0f;
    m.connectedness = 20.0f;
    m.day = true;
    m.performMetabolicFunctions();
    EXPECT_NEAR(m.energy, 50.0f - 0.5151f, 1e-4);
    EXPECT_NEAR(m.connectedness, 20.0f - 0.5151f, 1e-4);
    // One step has taken the counter from 10 to 9. Nine more bring it to 0, and the one after that
    // digests and sets it back to 10.
    EXPECT_FLOAT_EQ(m.digestionTime, 9.0f);
    for (int i = 0; i < 10; ++i) m.performMetabolicFunctions();
    // The 11th step digests: 3 × 5.151 in, the stocks down by as much.
    EXPECT_FLOAT_EQ(m.digestionTime, 10.0f);
    EXPECT_NEAR(m.energy, 50.0f - 11 * 0.5151f + 3 * 5.151f, 1e-3);
    EXPECT_NEAR(m.chemicals[0], 100.0f - 5.151f, 1e-4);

    // No digestion at 100 energy or more: the counter keeps falling.
    m.energy = 150.0f;
    // At 0 the next step would digest, so the energy level is the only thing that prevents it
    // here.
    m.digestionTime = 0.0f;
    m.performMetabolicFunctions();
    EXPECT_FLOAT_EQ(m.digestionTime, -1.0f);
    EXPECT_NEAR(m.chemicals[0], 100.0f - 5.151f, 1e-4);

    // By night the decay uses the night rate.
    m.day = false;
    m.energy = 10.0f;
    // A full counter keeps digestion out of this step, which leaves the decay as the only change
    // in energy.
    m.digestionTime = 10.0f;
    m.performMetabolicFunctions();
    EXPECT_NEAR(m.energy, 10.0f - 0.1151f, 1e-4);
}

TEST_F(MetabolismTest, DayFlagSwapsOnlyDuringTheCycleMinute) {
    Metabolism& zero = body(genomeWith({}));
    ASSERT_EQ(zero.day_night_cycle_duration, 0);
    Metabolism& three = body(genomeWith({19, 20}));
    // initialize adds a random part to the cycle, so the test pins the length.
    three.day_night_cycle_duration = 3;
    bool z0 = zero.day, t0 = three.day;
    zero.performMetabolicFunctions();
    three.performMetabolicFunctions();
    EXPECT_NE(zero.day, z0);  // minute 0: every step inverts
    EXPECT_EQ(three.day, t0);
    advance(40.0);  // minute 1 (rounded): the flag of cycle 0 settles
    // The flag is read after the time jump, so the comparison covers the direct call alone.
    bool settled = zero.day;
    zero.performMetabolicFunctions();
    EXPECT_EQ(zero.day, settled);
    advance(120.0);  // about 160 s: minute 3
    bool before = three.day;
    three.performMetabolicFunctions();
    EXPECT_NE(three.day, before);
    // Within the matching minute each step inverts the flag again, so two steps bring it back.
    three.performMetabolicFunctions();
    EXPECT_EQ(three.day, before);
}

}  // namespace
