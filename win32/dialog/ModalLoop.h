#pragma once

#include "win32/common/Windows.h"

#include <functional>

// The modal loop of a dialog window: owner disabled, the dialog shown, messages pumped until ended()
// says so, then the owner enabled and activated again and the dialog hidden.
struct TModalLoop
{
    HWND Dialog = nullptr;
    HWND Owner = nullptr;
    // Checked before each message; the loop ends once it is true.
    std::function<bool()> Ended;
    // A message the dialog takes before any control (its dialog keys); true when taken.
    std::function<bool(const MSG &)> PreTranslate;
    // After each message.
    std::function<void()> AfterMessage;
};

// Runs the loop; false when the application is ending (the quit message is left for the main loop)
// or the message queue failed, true when Ended() ended it.
bool RunModalLoop(const TModalLoop &loop, const std::function<void()> &shown);
