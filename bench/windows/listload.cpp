// The main window's list control loaded with a settings file of COMPUTERS rows, as the program's
// load does it, beside its floor: the same names, already in UTF-16, added one by one to a bare
// list box of the same styles with its storage reserved and drawing held, as the program's list
// does. Each control sits in a shown window of its own and each time ends with the control painted.
// Also the same load into a list in memory, to tell the control's share from the file's. (A bare
// list box that draws as rows come is no floor: under Wine each row moves its scroll bar through
// the X server, some 4 ms a row.)
//
// pellmora_wine_listload RUNS COMPUTERS WORKDIR
// Prints "list_load median_ms <m> memory_ms <m> floor_ms <m>" (medians of RUNS).

#include "bench/BenchData.h"
#include "bench/windows/WineClock.h"
#include "settings/Settings.h"
#include "tests/support/MemoryComputerList.h"
#include "win32/common/WideText.h"
#include "win32/mainwindow/ComputerListBox.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

HWND ShownParent()
{
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 500, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ShowWindow(parent, SW_SHOWNORMAL);
    UpdateWindow(parent);
    return parent;
}

void Painted(HWND list)
{
    UpdateWindow(list);
    for (MSG msg; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);)
        DispatchMessageW(&msg);
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: pellmora_wine_listload RUNS COMPUTERS WORKDIR\n");
        return 2;
    }
    const int runs = std::max(1, _wtoi(argv[1]));
    const int computers = _wtoi(argv[2]);
    const std::filesystem::path file = std::filesystem::path(argv[3]) / L"listload.INI";
    WriteBenchSettings(file, computers);
    std::vector<std::wstring> names;
    names.reserve(static_cast<std::size_t>(computers));
    for (int i = 0; i < computers; ++i)
        names.push_back(Utf8ToWide(BenchComputerName(i)));

    std::vector<double> load, memory, floor;
    for (int run = 0; run < runs; ++run) {
        {
            HWND parent = ShownParent();
            TComputerListBox list(parent, 102, GetModuleHandleW(nullptr));
            MoveWindow(list.Handle(), 0, 0, 380, 460, FALSE);
            const double start = NowMs();
            LoadComputers(list, file);
            Painted(list.Handle());
            const double took = NowMs() - start;
            if (list.Count() != computers) {
                std::fprintf(stderr, "the list holds %d rows, not %d\n", list.Count(), computers);
                return 1;
            }
            load.push_back(took);
            DestroyWindow(parent);
        }
        {
            TMemoryComputerList list;
            const double start = NowMs();
            LoadComputers(list, file);
            memory.push_back(NowMs() - start);
        }
        {
            HWND parent = ShownParent();
            HWND bare = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_EXTENDEDSEL |
                                            LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                                        0, 0, 380, 460, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
            const double start = NowMs();
            SendMessageW(bare, LB_INITSTORAGE, names.size(),
                         static_cast<LPARAM>(names.size() * 16 * sizeof(wchar_t)));
            SendMessageW(bare, WM_SETREDRAW, FALSE, 0);
            for (const std::wstring &name : names)
                SendMessageW(bare, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
            SendMessageW(bare, WM_SETREDRAW, TRUE, 0);
            InvalidateRect(bare, nullptr, TRUE);
            Painted(bare);
            floor.push_back(NowMs() - start);
            DestroyWindow(parent);
        }
    }
    std::printf("list_load median_ms %.3f memory_ms %.3f floor_ms %.3f\n", Median(load), Median(memory),
                Median(floor));
    return 0;
}
