// Loaded into pellmora.exe by the test driver's call-window-procedure hook: on the driver's
// registered message it describes the main window's menu bar into the driver's named mapping, one
// line per top-level item ("CAPTION") and one per item under it ("\tID ENABLED CAPTION").
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>

namespace {

std::wstring MenuText(HMENU menu, UINT position)
{
    wchar_t text[256] = {};
    GetMenuStringW(menu, position, text, 256, MF_BYPOSITION);
    return text;
}

void Describe(HWND window)
{
    HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, L"PellmoraDriverMenus");
    if (!mapping)
        return;
    constexpr size_t size = 1 << 16;
    if (auto *view = static_cast<wchar_t *>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, size))) {
        std::wstring out;
        HMENU bar = GetMenu(window);
        const int count = bar ? GetMenuItemCount(bar) : 0;
        for (int i = 0; i < count; ++i) {
            out += MenuText(bar, static_cast<UINT>(i)) + L"\n";
            HMENU popup = GetSubMenu(bar, i);
            const int items = popup ? GetMenuItemCount(popup) : 0;
            for (int j = 0; j < items; ++j) {
                const UINT state = GetMenuState(popup, static_cast<UINT>(j), MF_BYPOSITION);
                const bool enabled = (state & (MF_GRAYED | MF_DISABLED)) == 0;
                out += L"\t" + std::to_wstring(GetMenuItemID(popup, j)) + (enabled ? L" 1 " : L" 0 ") +
                       MenuText(popup, static_cast<UINT>(j)) + L"\n";
            }
        }
        out.resize(std::min(out.size(), size / sizeof(wchar_t) - 1));
        std::wmemcpy(view, out.c_str(), out.size() + 1);
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
}

} // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK DriverCallWndProc(int code, WPARAM wParam, LPARAM lParam)
{
    static const UINT describe = RegisterWindowMessageW(L"PellmoraDriverDescribeMenus");
    if (code == HC_ACTION) {
        const auto *message = reinterpret_cast<const CWPSTRUCT *>(lParam);
        if (message->message == describe)
            Describe(message->hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
