// The main window written plainly in Win32, as a Windows developer would in one function: the
// same manifest and icon, the menu bar with its three menus, a list box of the same computers, four
// buttons beside it, Tahoma 8 pt. The start-up floor under Wine, timed from outside as pellmora.exe
// is. Its rows come from memory ($PELLMORA_BENCH_ROWS of them, as many as the launcher gave the
// program), so the program's own reading of its file counts as the program's work.

#include "bench/BenchData.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// WM_DESTROY posts the quit that ends the message loop with status 0; WM_CLOSE goes to
// DefWindowProcW, which destroys the window, so the launcher's WM_CLOSE ends the process cleanly.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    // Icon resource 1 of this module; if it is absent, LoadIconW gives null and the class has no
    // icon.
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour index plus one is how a class asks for that colour's brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = L"PellmoraStartupPlain";
    if (!RegisterClassExW(&windowClass))
        return 1;

    // The menu bar given to CreateWindowExW belongs to the window and is destroyed with it, so it
    // is never freed here.
    const HMENU menu = CreateMenu();
    const HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, 100, L"終了");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"ファイル");
    const HMENU edit = CreatePopupMenu();
    AppendMenuW(edit, MF_STRING, 101, L"追加");
    AppendMenuW(edit, MF_STRING, 102, L"変更");
    AppendMenuW(edit, MF_STRING, 103, L"削除");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), L"編集");
    const HMENU wake = CreatePopupMenu();
    AppendMenuW(wake, MF_STRING, 104, L"WakeOnLan");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(wake), L"操作");

    // A 253 by 149 client area grown by the frame, caption and menu bar (TRUE), so the client area
    // holds the 149-pixel-high list exactly.
    RECT frame{0, 0, 253, 149};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, TRUE, 0);
    const HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Pellmora", WS_OVERLAPPEDWINDOW,
                                        CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                                        frame.bottom - frame.top, nullptr, menu, instance, nullptr);
    if (!window)
        return 1;
    // A height of -11 asks for an 11-pixel character height: at 96 DPI, 8 pt is 8 × 96 / 72 ≈
    // 10.7, rounded to 11.
    const HFONT font =
        CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
    // Each child gets the common styles plus its own, its control id in the menu slot, and the
    // font without a redraw, since nothing is shown yet.
    const auto child = [&](LPCWSTR windowClassName, LPCWSTR text, DWORD exStyle, DWORD style, int x, int y,
                           int width, int height, int id) {
        const HWND made = CreateWindowExW(
            exStyle, windowClassName, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, width, height,
            window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return made;
    };
    // Children are made in tab order: this button, then the list, then the three buttons.
    child(L"BUTTON", L"WakeOnLan", 0, BS_PUSHBUTTON, 176, 4, 75, 25, 1);
    const HWND list =
        child(L"LISTBOX", L"", WS_EX_CLIENTEDGE,
              WS_VSCROLL | LBS_EXTENDEDSEL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 0, 173, 149, 2);
    child(L"BUTTON", L"追加", 0, BS_PUSHBUTTON, 175, 40, 75, 25, 3);
    child(L"BUTTON", L"変更", 0, BS_PUSHBUTTON, 175, 68, 75, 25, 4);
    child(L"BUTTON", L"削除", 0, BS_PUSHBUTTON, 175, 96, 75, 25, 5);

    // Each row's item data is an index into macs, not a pointer, so the vector may reallocate as
    // it grows.
    std::vector<TBytes> macs;
    const char *const rows = std::getenv("PELLMORA_BENCH_ROWS");
    // A missing or non-numeric variable gives 0 rows.
    const int count = rows ? std::atoi(rows) : 0;
    for (int i = 0; i < count; ++i) {
        const std::string name = BenchComputerName(i);
        // UTF-8 never takes fewer bytes than UTF-16 code units, so the byte count is room enough;
        // a 3-byte Japanese character becomes 1 unit, and the resize trims the string to the units
        // written (0, an empty row, on failure).
        std::wstring text(name.size(), L'\0');
        text.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, name.data(),
                                                                 static_cast<int>(name.size()), text.data(),
                                                                 static_cast<int>(text.size()))));
        // Without LBS_SORT the row is appended, so its index equals i.
        const LRESULT row = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        macs.push_back(BenchMacAddress(i));
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(row), static_cast<LPARAM>(macs.size() - 1));
    }

    // The rows are added before the window is shown, so the first paint draws them all at once.
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The controls using the font are destroyed with the window before the loop ends, so only then
    // is the font deleted.
    DeleteObject(font);
    return static_cast<int>(msg.wParam);
}
