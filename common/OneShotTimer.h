#pragma once

#include <functional>

// Calls callback once, on a detached thread of its own, after ms milliseconds (at
// once when ms is 0 or less). A timer cannot be cancelled; the callback must stay
// valid until it has run.
void oneShotTimer(int ms, std::function<void()> callback);
