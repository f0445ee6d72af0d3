#pragma once
// Placed on an object that a cutscene shows at its start and hides at its end: turns those moments
// into event lists (typically TimelineManager.isTimeLine(true) and isTimeLine(false)).

#include "platform/core/Behaviour.h"
#include "platform/core/EventList.h"

class TimelineEvents : public hp::Behaviour {
public:
    hp::EventList OnTimelineStart;  ///< fired each time the component is enabled on an active object
    /// Fired each time it stops being enabled-and-active, also when its object is destroyed (the
    /// scene's unloading, for instance): calls whose targets are already gone are skipped.
    hp::EventList OnTimelineEnd;

    void OnEnable() override;
    void OnDisable() override;
};
