#include "win32/dialog/ModalLoop.h"

bool RunModalLoop(const TModalLoop &loop, const std::function<void()> &shown)
{
    // While the dialog is open its owner takes no input.
    const bool ownerWasEnabled = loop.Owner && !EnableWindow(loop.Owner, FALSE);
    ShowWindow(loop.Dialog, SW_SHOW);
    shown();

    bool ended = true;
    MSG msg;
    while (!loop.Ended()) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // The application is ending: leave the quit message for the main loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            ended = false;
            break;
        }
        if (got < 0) {
            ended = false;
            break;
        }
        if (!loop.PreTranslate(msg) && !IsDialogMessageW(loop.Dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        loop.AfterMessage();
    }

    if (ownerWasEnabled)
        EnableWindow(loop.Owner, TRUE);
    ShowWindow(loop.Dialog, SW_HIDE);
    if (loop.Owner)
        SetActiveWindow(loop.Owner);
    return ended;
}
