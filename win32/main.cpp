// pellmora.exe: Windows Sockets 1.1, the main window, the message loop.

#include "rules/Captions.h"
#include "rules/ErrorText.h"
#include "settings/Settings.h"
#include "win32/common/WideText.h"
#include "win32/dialog/InputFormUnit.h"
#include "win32/mainwindow/PellmoraUnit1.h"
#include "win32/startup/SingleInstance.h"
#include "wol/UdpClient.h"
#include "wol/WinsockStartup.h"

#include "win32/common/Windows.h"

#include <commctrl.h>

#include <memory>
#include <optional>

namespace {

// The box for an error that ends start-up, shown while no window of the program exists.
void ShowStartupError(const std::string &text)
{
    const std::wstring wide = Utf8ToWide(text);
    const std::wstring caption = Utf8ToWide(StartupErrorCaption);
    MessageBoxW(nullptr, wide.c_str(), caption.c_str(), MB_ICONERROR | MB_OK | MB_TASKMODAL);
}

template <typename Step> bool StartupStep(Step &&step)
{
    try {
        step();
        return true;
    } catch (const std::exception &error) {
        ShowStartupError(StartupErrorText(error));
    } catch (...) {
        ShowStartupError(StartupErrorText());
    }
    return false;
}

int RunPellmora(HINSTANCE instance, int showCommand)
{
    // A second start on the same list would save over the first one's changes: it shows the
    // first window instead, reading and writing nothing. Without a key, the start goes on alone.
    std::optional<TSingleInstance> single;
    try {
        single.emplace(SettingsInstanceKey(CurrentSettingsFilePath()));
    } catch (...) {
        single.reset();
    }
    // One that shows no window within the wait (it hangs, or shows its start-up error) is no
    // reason to show nothing: this start goes on, as on Linux.
    if (single && single->AlreadyRunning() && single->ActivateRunning())
        return 0;

    std::optional<TWinsockStartup> winsock;
    if (!StartupStep([&winsock] { winsock.emplace(1, 1); }))
        return 1;

    // The list, buttons and edits of common controls 6, as the manifest asks for them.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    TForm1::RegisterWindowClass(instance);
    TInputForm::RegisterWindowClass(instance);

    const TForm1::UdpClientFactory makeUdpClient = []() -> std::unique_ptr<IDatagramSender> {
        return std::make_unique<TIdUDPClient>();
    };
    std::unique_ptr<TForm1> form;
    if (!StartupStep(
            [&] { form = std::make_unique<TForm1>(instance, makeUdpClient, &CurrentSettingsFilePath); }))
        return 1;

    if (single)
        form->SetInstanceKey(single->Key());
    form->Show(showCommand);
    MSG msg{};
    int code = 0;
    for (;;) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            code = static_cast<int>(msg.wParam);
            break;
        }
        if (got < 0) {
            code = 1;
            break;
        }
        // Tab and Shift+Tab move between the window's controls.
        const HWND window = form->Handle();
        if (window && form->DialogKey(msg))
            continue;
        if (window && IsDialogMessageW(window, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    form.reset();
    return code;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    return RunPellmora(instance, showCommand);
}
