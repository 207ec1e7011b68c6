#pragma once

#include "win32/common/Windows.h"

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
