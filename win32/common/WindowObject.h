#pragma once

#include "core/Errors.h"
#include "rules/ErrorText.h"
#include "win32/common/Windows.h"

#include <exception>

// The object behind a window of ours: CreateWindowExW gets it as its last argument, WM_NCCREATE
// stores it in the window and its handle in the object, WM_NCDESTROY takes both back. Null before
// the one and after the other: those messages go to DefWindowProcW.
template <class TWindow>
TWindow *WindowObject(HWND window, UINT message, LPARAM lParam, HWND TWindow::*handle)
{
    if (message == WM_NCCREATE) {
        auto *const self =
            static_cast<TWindow *>(reinterpret_cast<const CREATESTRUCTW *>(lParam)->lpCreateParams);
        self->*handle = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto *const self = reinterpret_cast<TWindow *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->*handle = nullptr;
        return nullptr;
    }
    return self;
}

// A window procedure's work: what it throws goes to report (as an Exception for an error of unknown
// type) and the message's result is then failed.
template <class Handle, class Report>
LRESULT ReportingErrors(Handle &&handle, Report &&report, LRESULT failed)
{
    try {
        return handle();
    } catch (const std::exception &error) {
        report(error);
    } catch (...) {
        report(Exception(UnknownErrorMessage));
    }
    return failed;
}

// WM_DPICHANGED: the window takes the rectangle the system suggests (lParam).
inline void MoveToSuggestedRect(HWND window, LPARAM lParam)
{
    const auto *const suggested = reinterpret_cast<const RECT *>(lParam);
    SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
}
