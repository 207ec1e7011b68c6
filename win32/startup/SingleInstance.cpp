#include "win32/startup/SingleInstance.h"

#include "win32/common/ControlIds.h"
#include "win32/common/WideText.h"
#include "win32/mainwindow/PellmoraUnit1.h"

namespace {

// How long a running start has to answer the search, once the system doesn't count it as hung yet.
constexpr UINT AnswerTimeoutMs = 2000;

struct TSearch
{
    std::uint64_t key;
    HWND found;
    // A window of the key that did not answer: its start hangs.
    bool hung;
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
    // A hung start's window is passed over, so a start that went on in its place is found instead.
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, AnswerTimeoutMs,
                             &answer)) {
        search->hung = true;
        return TRUE;
    }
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
        TSearch search{FKey, nullptr, false};
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            if (IsIconic(search.found))
                ShowWindow(search.found, SW_RESTORE);
            // This process was just started by the user, so it may hand the foreground on: to the
            // window's open modal dialog or box if it has one, as the window takes no input then and
            // the dialog stays above it.
            const HWND popup = GetLastActivePopup(search.found);
            SetForegroundWindow(popup ? popup : search.found);
            return true;
        }
        // One that hangs is not waited for: this start goes on as a first would.
        if (search.hung)
            return false;
        Sleep(100);
    }
    return false;
}
