#pragma once
// Shows exactly one activity of the gameplay scene: the child of `Activities` whose index is stored
// under "Activity".

#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"
#include "session/SaveManager.h"

namespace hp {
class GameObject;
}

class ActivityManager : public hp::Behaviour {
public:
    /// The registered manager (the first live one).
    static hp::Ref<ActivityManager> Instance;

    hp::Ref<hp::GameObject> Activities;             ///< parent of the activity objects, in index order
    std::vector<hp::Ref<hp::GameObject>> Activity;  ///< filled by Init(): element i is child i

    /// Called by the session controller's start-up: takes the progress singleton, collects the
    /// activities and shows the current one.
    void Init();
    /// Hides every activity, then shows the one at the stored "Activity".
    void NextActivity();
    /// Stores the current "Activity" + 1 (what is shown does not change).
    void NexActivityUnlock();
    /// Stores i under "Activity".
    void NexActivityUnlock(int i);

    void Awake() override;

private:
    void CollectActivities();
    hp::Ref<SaveManager> saveManager;
};
