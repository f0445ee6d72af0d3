#pragma once
// The countdown of an activity: shows minutes and seconds, turns yellow, green and red as time runs
// low, and fails the activity through the session controller once when the time is up.

#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"

namespace hp {
class Text;
}
class GameManager;

class MyTimer : public hp::Behaviour {
public:
    hp::Ref<hp::Text> timerText;    ///< the on-screen countdown
    int level = 0;                  ///< the activity index read at enable
    std::vector<float> LevelTimes;  ///< seconds allowed per activity index (0..19)
    std::string timetxt;            ///< remaining time as plain decimal text, refreshed each frame

    /// Restarts the countdown at `time` seconds.
    void SetTaskTime(float time);
    /// Raises the time-up failure once.
    void checkTime();

    void OnEnable() override;
    void Update() override;

    float remaining() const { return textCount; }
    /// True once the time-up failure has been raised.
    bool expired() const { return setval; }

private:
    float textCount = 10.0f;  // remaining seconds
    bool setval = false;      // the time-up failure was raised
    float maxValue = 0.0f;    // starting time of the countdown
    hp::Ref<GameManager> _gameManager;
};
