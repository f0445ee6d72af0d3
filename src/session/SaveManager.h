#pragma once
// The progress singleton of the gameplay scene: two properties over the store and an Init() the
// session controller calls at start-up.

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"

class SaveManager : public hp::Behaviour {
public:
    /// The registered instance, or none before one registered. The first live instance keeps the
    /// registration; a later one stays alive unregistered.
    static hp::Ref<SaveManager> Instance;

    /// "Activity", default 0.
    int Activity() const;
    void setActivity(int v);
    /// "Cash" read with default 0 (not 500). Writing v is additive: stores stored cash + v.
    int Cash() const;
    void setCash(int v);
    /// Does nothing; called by the session controller's start-up.
    void Init();

    void Awake() override;
};
