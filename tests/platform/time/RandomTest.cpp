// The seeded random generator: repeatability and the bounds of every draw.

#include "platform/time/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

#include "support/EngineFixture.h"

namespace hp {
namespace {

// Draws from the seeded generator and checks that equal states give equal sequences and that each
// kind of draw keeps its bounds. The generator is reached through static functions, so its state
// carries on from call to call, and the tests set a seed or a whole state wherever they need known
// numbers. The range tests look at both sides: nothing falls outside, and the values that should
// occur do.
std::vector<uint32_t> draws(int n) {
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(Random::next());
    return out;
}

class RandomTest : public test::EngineFixture {};

TEST_F(RandomTest, TheSameSeedRepeatsTheSequence) {
    // These must be the first draws of the test: they can equal a fresh seed of 1 only if nothing
    // has drawn since the engine was seeded.
    const auto fromEngine = draws(64);  // the fixture's engine seeds with 1
    Random::InitState(1);
    EXPECT_EQ(draws(64), fromEngine);
    Random::InitState(2);
    EXPECT_NE(draws(64), fromEngine);

    Random::InitState(7);
    // Moves the generator away from its seeded start, so the saved state is one from the middle of
    // a sequence.
    draws(10);
    const Random::State saved = Random::state();
    const auto after = draws(16);
    Random::setState(saved);
    EXPECT_EQ(draws(16), after);

    // Seeds that differ only in high bits still give different sequences.
    Random::InitState(0x10000u);
    const auto high = draws(8);
    Random::InitState(0x20000u);
    EXPECT_NE(draws(8), high);
}

TEST_F(RandomTest, ValueStaysInTheClosedUnitIntervalAndReachesBothEnds) {
    float lo = 1.0f, hi = 0.0f;
    double sum = 0.0;
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        float v = Random::value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        sum += v;
    }
    // About 20 of 200,000 even draws fall within 1e-4 of either end, so a generator that really
    // covers the interval passes with room to spare.
    EXPECT_LT(lo, 1e-4f);
    EXPECT_GT(hi, 1.0f - 1e-4f);
    EXPECT_NEAR(sum / n, 0.5, 0.01);

    // The extreme raw outputs map exactly onto the ends (xorshift128 with x = 0 returns w ^ (w >> 19)).
    Random::setState({0, 0, 0, 0});
    EXPECT_EQ(Random::value(), 0.0f);
    // 0x7FFFF0 shifted right by 19 is 0xF, and the xor of the two is 0x7FFFFF: the low 23 bits all
    // set, which must give exactly 1.
    Random::setState({0, 0, 0, 0x7FFFF0u});
    EXPECT_EQ(Random::value(), 1.0f);
    // The draw above moved the state on, so it is set again to get the same raw output.
    Random::setState({0, 0, 0, 0x7FFFF0u});
    EXPECT_EQ(Random::range(-2.5f, 4.0f), 4.0f) << "range(float) includes its upper bound";
    Random::setState({0, 0, 0, 0});
    EXPECT_EQ(Random::range(-2.5f, 4.0f), -2.5f);
}

// Reversed bounds keep the first and leave out the second, so range(10, 7) gives 8 to 10. Equal
// bounds return that number.
TEST_F(RandomTest, IntegerRangeExcludesItsUpperBound) {
    struct Case {
        int a, b;
        int lo, hi;  // every value in [lo, hi] must occur, nothing outside
    };
    const Case cases[] = {
        {0, 2, 0, 1}, {0, 1, 0, 0}, {-3, 3, -3, 2}, {5, 5, 5, 5}, {10, 7, 8, 10}, {-1, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "range(" << c.a << ", " << c.b << ")");
        std::set<int> seen;
        for (int i = 0; i < 5000; ++i) {
            int v = Random::range(c.a, c.b);
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
            seen.insert(v);
        }
        // The values are already known to lie between lo and hi, so as many distinct ones as the
        // span is wide means that each occurred.
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.hi - c.lo + 1));
    }
    // The full int span does not overflow.
    for (int i = 0; i < 1000; ++i) ASSERT_NE(Random::range(INT_MIN, INT_MAX), INT_MAX);
}

TEST_F(RandomTest, FloatRangeStaysWithinItsBounds) {
    const std::pair<float, float> cases[] = {{0.0f, 1.0f}, {-5.0f, 5.0f}, {3.0f, 3.0f}, {2.0f, -2.0f}};
    for (auto [a, b] : cases) {
        SCOPED_TRACE(testing::Message() << "range(" << a << ", " << b << ")");
        for (int i = 0; i < 10000; ++i) {
            float v = Random::range(a, b);
            // Bounds may come reversed, as in range(2, -2), so the smaller and larger are worked
            // out here.
            ASSERT_GE(v, std::min(a, b));
            ASSERT_LE(v, std::max(a, b));
        }
    }
}

TEST_F(RandomTest, UnitShapesHoldTheirPoints) {
    int octants[8] = {};
    for (int i = 0; i < 20000; ++i) {
        Vector3 p = Random::insideUnitSphere();
        ASSERT_LE(glm::dot(p, p), 1.0f + 1e-6f);
        // Each sign gives one bit: a point with x and z above zero and y below lands in 1 + 4 = 5.
        // An even spread puts about 2500 of the 20,000 points in each octant, and the check below
        // asks for more than 2000.
        ++octants[(p.x > 0) | (p.y > 0) << 1 | (p.z > 0) << 2];
        Vector2 c = Random::insideUnitCircle();
        ASSERT_LE(glm::dot(c, c), 1.0f + 1e-6f);
        Vector3 s = Random::onUnitSphere();
        ASSERT_NEAR(glm::length(s), 1.0f, 1e-5f);
    }
    for (int n : octants) EXPECT_GT(n, 2000) << "points cover the whole ball";
}

}  // namespace
}  // namespace hp
