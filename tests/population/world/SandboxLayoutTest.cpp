// The sandbox's layout for a large crowd: room asked for before the world starts must still be there
// once the manager has copied its own settings into the factory.

#include "platform/core/Engine.h"
#include "population/world/CitizenFactory.h"
#include "population/world/CrowdLayout.h"
#include "population/world/Sandbox.h"
#include "support/EngineFixture.h"

using namespace hp;

namespace {

class SandboxLayout : public test::EngineFixture {
protected:
    std::string rootFolder() override { return HP_SOURCE_ROOT; }
};

int anchors() {
    int n = 0;
    for (const auto& a : CitizenFactory::anchors_Production)
        if (a) ++n;
    return n;
}

}  // namespace

TEST_F(SandboxLayout, RoomIsMadeForTheCitizensTheCallerCreatesLater) {
    struct Case {
        std::optional<int> citizens, roomFor;
        int wantRoom;  // at least this many citizens fit once the world has run a while
        bool grown;    // anchors beyond the shipped nine
    };
    const Case cases[] = {
        {0, std::nullopt, 0, false},       // nothing to make room for: the shipped layout
        {0, 3000, 3000, true},             // the benchmark: no initial population, its own citizens later
        {0, 500, 500, false},              // the shipped anchors hold 500 already
        {3000, std::nullopt, 3000, true},  // the sandbox's own initial population
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "citizens " << c.citizens.value_or(-1) << ", room for " << c.roomFor.value_or(-1));
        SandboxOptions o;
        o.citizens = c.citizens;
        o.roomFor = c.roomFor;
        o.readPopulationFile = false;
        Sandbox sandbox(engine(), o);
        ASSERT_TRUE(sandbox.start());
        sandbox.advance(0.5);
        EXPECT_GE(CrowdLayout::capacity(), c.wantRoom);
        EXPECT_EQ(anchors() > 9, c.grown) << anchors() << " anchors";
    }
}
