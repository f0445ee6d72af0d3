/*
 * Counts down from a per-activity time and reports a failure when it reaches zero. Enabling loads
 * the starting time, Update subtracts the frame time and redraws the text, and checkTime passes
 * the end on to GameManager through a one-way flag.
 */
#include "session/MyTimer.h"

#include <fmt/format.h>
#include <cmath>

#include "platform/app/Log.h"
#include "platform/core/Reflect.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"
#include "session/GameManager.h"

void MyTimer::OnEnable() {
    _gameManager = GameManager::instance;
    level = hp::PlayerPrefs::GetInt("Activity", 0);
    // An index outside the table is a content error; keep the countdown's default and say so.
    if (level >= 0 && level < static_cast<int>(LevelTimes.size())) {
        // Runs at each enable, so switching the object off and on restarts the countdown from the
        // table.
        textCount = maxValue = LevelTimes[level];
    } else {
        hp::log::Error("MyTimer: no time for activity {} ({} entries)", level, LevelTimes.size());
    }
}

void MyTimer::SetTaskTime(float time) {
    maxValue = time;
    timetxt = fmt::format("{}", time);
    textCount = time;
}

void MyTimer::checkTime() {
    // Update calls this on every frame after zero; the flag lets only the first call through.
    if (setval) return;
    setval = true;
    if (GameManager::instance) GameManager::instance->ActivityFail();
}

void MyTimer::Update() {
    timetxt = fmt::format("{}", textCount);
    textCount -= hp::Time::deltaTime();
    if (timerText) {
        // Whole minutes come from integer division and seconds from the remainder: 90.2 gives 1
        // and 30.2, shown as "1:30".
        int minutes = static_cast<int>(std::trunc(textCount)) / 60;
        float seconds = std::fmod(textCount, 60.0f);
        timerText->text = fmt::format("{}:{:.0f}", minutes, seconds);
        // Later tests override earlier ones, so the order must run from the highest limit to the
        // lowest: 25 is set yellow, then green.
        if (textCount < 50.0f) timerText->color = hp::Color::yellow();
        if (textCount < 30.0f) timerText->color = hp::Color::green();
        if (textCount < 10.0f) timerText->color = hp::Color::red();
    }
    if (textCount <= 0.0f) {
        if (timerText) timerText->text = "0:0";
        checkTime();
    }
}

HP_REFLECT(MyTimer)
    .field("timerText", &MyTimer::timerText)
    .field("level", &MyTimer::level)
    .field("LevelTimes", &MyTimer::LevelTimes)
    .field("timetxt", &MyTimer::timetxt)
    .property("textCount", [](MyTimer& t) { return t.remaining(); })
    .op("SetTaskTime", &MyTimer::SetTaskTime)
    .op("checkTime", &MyTimer::checkTime);
