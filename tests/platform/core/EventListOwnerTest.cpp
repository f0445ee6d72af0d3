// An event list whose authored call destroys the list's owner (as a scene load outside a frame does):
// the listeners present when it started still run, and nothing of the destroyed list is read.

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/EventList.h"
#include "platform/core/GameObject.h"
#include "support/EngineFixture.h"

namespace {

std::unique_ptr<hp::EventList> gList;  // the list owned by "someone" whom the call destroys

class ListKiller : public hp::Behaviour {
public:
    void Kill() { gList.reset(); }
};
HP_REFLECT(ListKiller).op("Kill", &ListKiller::Kill);

class EventListOwner : public hp::test::EngineFixture {};

TEST_F(EventListOwner, ACallThatDestroysTheListLetsTheStartingListenersRun) {
    auto& killer = hp::GameObject::Create("Killer").AddComponent<ListKiller>();
    gList = std::make_unique<hp::EventList>();
    gList->calls.push_back(hp::EventCall{killer.id(), "", "Kill", std::nullopt});
    int ran = 0;
    gList->AddListener([&] { ++ran; });
    const hp::EventList* list = gList.get();
    list->Invoke();  // ASan reports a use after free if the listeners are read after the call
    EXPECT_EQ(gList, nullptr);
    EXPECT_EQ(ran, 1);
}

}  // namespace
