/*
 * Forwards the component's enable and disable callbacks to two event lists that the scene can
 * fill.
 */
#include "scripted/TimelineEvents.h"

#include "platform/core/Reflect.h"

void TimelineEvents::OnEnable() {
    OnTimelineStart.Invoke();
}

void TimelineEvents::OnDisable() {
    OnTimelineEnd.Invoke();
}

HP_REFLECT(TimelineEvents)
    .field("OnTimelineStart", &TimelineEvents::OnTimelineStart)
    .field("OnTimelineEnd", &TimelineEvents::OnTimelineEnd);
