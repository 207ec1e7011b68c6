#include "win32/startup/SingleInstance.h"

#include "win32/common/ControlIds.h"
#include "win32/common/WideText.h"
#include "win32/mainwindow/PellmoraUnit1.h"

namespace {

struct TSearch
{
    std::uint64_t key;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM param)
{
    auto *const search = reinterpret_cast<TSearch *>(param);
    wchar_t className[64] = {};
    GetClassNameW(window, className, static_cast<int>(std::size(className)));
    if (std::wstring_view(className) != MainWindowClass)
        return TRUE;
    const auto key = reinterpret_cast<std::uintptr_t>(GetPropW(window, InstanceKeyProperty));
    if (key != search->key)
        return TRUE;
    search->found = window;
    return FALSE;
}

} // namespace

TSingleInstance::TSingleInstance(const std::string &key) : FKey(std::stoull(key, nullptr, 16))
{
    // Local\: per session, as two users on one machine each have their own windows.
    const std::wstring name = L"Local\\Pellmora-" + Utf8ToWide(key);
    FMutex = CreateMutexW(nullptr, FALSE, name.c_str());
    FAlreadyRunning = FMutex && GetLastError() == ERROR_ALREADY_EXISTS;
}

TSingleInstance::~TSingleInstance()
{
    if (FMutex)
        CloseHandle(FMutex);
}

bool TSingleInstance::ActivateRunning() const
{
    // The first start may still be loading its list before its window exists.
    for (int attempt = 0; attempt < 50; ++attempt) {
        TSearch search{FKey, nullptr};
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            if (IsIconic(search.found))
                ShowWindow(search.found, SW_RESTORE);
            // This process was just started by the user, so it may hand the foreground on.
            SetForegroundWindow(search.found);
            return true;
        }
        Sleep(100);
    }
    return false;
}
