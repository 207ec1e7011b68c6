// Starts Windows programs the same way, one after another in turn, under the Wine session it runs
// in, and times each from just before CreateProcessW to its window shown: a visible top-level
// window of the process exists, and the process has then gone idle in its message loop with every
// window of it painted. Then it closes that window (WM_CLOSE) and waits for a clean exit.
//
// pellmora_wine_launch RUNS COMPUTERS WORKDIR PROGRAM.exe...
// Every program runs RUNS times (after one untimed warm-up) in a directory of its own under WORKDIR
// that holds its settings file of COMPUTERS computers, written as the program itself writes it, and
// with PELLMORA_BENCH_ROWS set to COMPUTERS for a program that makes its rows itself.
// A program whose window holds a list box must show COMPUTERS rows in it. Prints one line per
// program: "<program> median_ms <m> min_ms <m> visible_ms <m>", visible_ms being the median to the
// first visible window alone.

#include "bench/BenchData.h"
#include "bench/windows/WineClock.h"
#include "settings/Settings.h"
#include "win32/common/WideText.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr DWORD TimeoutMs = 60000;

// The first visible top-level window of the thread, or null. One list of the thread's windows
// from the wineserver and a look at each: polling this every millisecond barely loads the server
// that the starting program needs.
HWND VisibleWindowOf(DWORD threadId)
{
    HWND found = nullptr;
    EnumThreadWindows(
        threadId,
        [](HWND window, LPARAM data) -> BOOL {
            if (!IsWindowVisible(window))
                return TRUE;
            *reinterpret_cast<HWND *>(data) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Whether the window or a visible child of it still waits for its paint.
bool NeedsPaint(HWND window)
{
    if (GetUpdateRect(window, nullptr, FALSE))
        return true;
    bool pending = false;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
            if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
                *reinterpret_cast<bool *>(data) = true;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&pending));
    return pending;
}

// Rows of the window's list box; -1 when it has none.
LRESULT ListRows(HWND window)
{
    const HWND list = FindWindowExW(window, nullptr, L"ListBox", nullptr);
    if (!list)
        return -1;
    DWORD_PTR rows = 0;
    if (!SendMessageTimeoutW(list, LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &rows))
        return -1;
    return static_cast<LRESULT>(rows);
}

struct TRun
{
    bool Ok = false;
    double VisibleMs = 0;
    double IdleMs = 0;
    double PaintedMs = 0;
    LRESULT Rows = -1;
};

TRun RunOnce(const std::wstring &program, const std::wstring &dir)
{
    TRun run;
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const double start = NowMs();
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(),
                        &startup, &process)) {
        std::fprintf(stderr, "can't start %s (error %lu)\n", WideToUtf8(program).c_str(), GetLastError());
        return run;
    }
    CloseHandle(process.hThread);

    // Both programs make their window on their main thread. Out-of-context WinEvent hooks would
    // spare the polling, but Wine doesn't deliver another process's EVENT_OBJECT_SHOW to them.
    HWND window = nullptr;
    double visible = 0;
    while (!window && NowMs() - start < TimeoutMs) {
        window = VisibleWindowOf(process.dwThreadId);
        visible = NowMs();
        if (!window && WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0)
            break;
    }
    if (window) {
        run.VisibleMs = visible - start;
        WaitForInputIdle(process.hProcess, TimeoutMs);
        run.IdleMs = NowMs() - start;
        while (NeedsPaint(window) && NowMs() - start < TimeoutMs)
            Sleep(1);
        run.PaintedMs = NowMs() - start;
        run.Rows = ListRows(window);
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    DWORD code = 1;
    if (WaitForSingleObject(process.hProcess, TimeoutMs) != WAIT_OBJECT_0) {
        // Ours, by its handle: a program that doesn't end is ended.
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, TimeoutMs);
    }
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    if (!window || code != 0) {
        std::fprintf(stderr, "%s did not show its window and end cleanly (exit status %lu)\n",
                     WideToUtf8(program).c_str(), code);
        return run;
    }
    run.Ok = true;
    return run;
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: pellmora_wine_launch RUNS COMPUTERS WORKDIR PROGRAM.exe...\n");
        return 2;
    }
    const int runs = std::clamp(_wtoi(argv[1]), 1, 1000);
    const int computers = std::clamp(_wtoi(argv[2]), 0, 1000000);
    const std::filesystem::path work = argv[3];
    // How many rows the plain twin shows, from memory.
    SetEnvironmentVariableW(L"PELLMORA_BENCH_ROWS", std::to_wstring(computers).c_str());

    struct TProgram
    {
        std::wstring Path;
        std::wstring Dir;
        std::vector<TRun> Runs;
    };
    std::vector<TProgram> programs;
    for (int i = 4; i < argc; ++i) {
        const std::filesystem::path path = std::filesystem::absolute(argv[i]);
        const std::filesystem::path dir = work / (L"startup-" + std::to_wstring(i - 3));
        std::filesystem::create_directories(dir);
        WriteBenchSettings(SettingsFilePath(dir, path), computers);
        programs.push_back({path.wstring(), dir.wstring(), {}});
    }

    for (TProgram &p : programs)
        RunOnce(p.Path, p.Dir);
    for (int r = 0; r < runs; ++r) {
        for (TProgram &p : programs)
            p.Runs.push_back(RunOnce(p.Path, p.Dir));
    }

    int failed = 0;
    for (TProgram &p : programs) {
        std::vector<double> visible, idle, painted;
        for (const TRun &run : p.Runs) {
            if (!run.Ok)
                continue;
            visible.push_back(run.VisibleMs);
            idle.push_back(run.IdleMs);
            painted.push_back(run.PaintedMs);
            if (run.Rows >= 0 && run.Rows != computers) {
                std::fprintf(stderr, "%s showed %ld rows of %d\n", WideToUtf8(p.Path).c_str(),
                             static_cast<long>(run.Rows), computers);
                visible.pop_back();
            }
        }
        if (visible.size() != p.Runs.size()) {
            std::fprintf(stderr, "%s: %zu of %zu runs failed\n", WideToUtf8(p.Path).c_str(),
                         p.Runs.size() - visible.size(), p.Runs.size());
            ++failed;
            continue;
        }
        for (std::size_t i = 0; i < visible.size(); ++i)
            std::fprintf(stderr, "%s run %zu: visible %.1f idle %.1f painted %.1f\n",
                         WideToUtf8(std::filesystem::path(p.Path).filename().wstring()).c_str(), i,
                         visible[i], idle[i], painted[i]);
        std::printf("%s median_ms %.3f min_ms %.3f visible_ms %.3f idle_ms %.3f\n",
                    WideToUtf8(std::filesystem::path(p.Path).filename().wstring()).c_str(), Median(painted),
                    *std::min_element(painted.begin(), painted.end()), Median(visible), Median(idle));
    }
    return failed == 0 ? 0 : 1;
}
