#pragma once
// The one guard for calls into advertising and analytics from the rest of the game: whatever such a
// call throws is caught and logged, and the caller's own work goes on.

#include <exception>

#include "platform/app/Log.h"

template <class F>
void GuardedCall(const char* what, F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        hp::log::Error("{} failed: {}", what, e.what());
    } catch (...) {
        hp::log::Error("{} failed", what);
    }
}
