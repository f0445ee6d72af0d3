#pragma once
// Behaviour: the base of script components. Adds timed sequences (see time/Sequence.h) to Component.

#include "platform/core/Component.h"
#include "platform/time/Sequence.h"

namespace hp {

class Behaviour : public Component {
public:
    /// Starts a sequence owned by this component and runs it to its first wait. On an inactive object
    /// nothing starts (logged) and the handle is empty.
    SequenceHandle StartSequence(Sequence seq);
    /// Stops one sequence started here (no effect when it already ended).
    void StopSequence(const SequenceHandle& handle);
    /// Stops every sequence started on this component.
    void StopAllSequences();
    /// Number of this component's sequences still running.
    size_t runningSequences() const;
};

}  // namespace hp
