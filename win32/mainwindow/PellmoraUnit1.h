#pragma once

#include "commands/MainWindowCommands.h"
#include "rules/Captions.h"
#include "rules/Layout.h"
#include "win32/mainwindow/ComputerListBox.h"
#include "wol/DatagramSender.h"

#include "win32/common/Windows.h"

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>

// The main window: the computer list, its four command buttons and the menu bar. What its commands
// do is TMainWindowCommands' (commands/); this is their Win32 shell.
class TForm1 : private IMainWindow
{
public:
    // Opens the UDP client the window sends with; what it throws ends the window's creation.
    using UdpClientFactory = std::function<std::unique_ptr<IDatagramSender>()>;
    // The settings file's path, asked anew for every load and save.
    using SettingsPathProvider = TMainWindowCommands::SettingsPathProvider;

    // Creates the window hidden, with its controls, its UDP client and its menu, every command
    // enabled. Throws whatever opening the UDP client throws, and EOutOfResources when a window
    // can't be created.
    TForm1(HINSTANCE instance, const UdpClientFactory &makeUdpClient, SettingsPathProvider settingsPath);
    ~TForm1() override;
    TForm1(const TForm1 &) = delete;
    TForm1 &operator=(const TForm1 &) = delete;

    static void RegisterWindowClass(HINSTANCE instance);

    HWND Handle() const { return FHandle; }

    // The first show: FormShow (load, command states), then the window comes up and the focus goes
    // to the first enabled control in tab order.
    void Show(int showCommand);

    // Command handlers, each handing over to TMainWindowCommands. Errors propagate. The controls
    // run TMainWindowCommands::Execute(TCommand), not these, so a breakpoint here does not fire.
    void WakeOnLanActionExecute();
    void ApplicationCloseActionExecute();
    void ListAddActionExecute();
    void ListEditActionExecute();
    void ListDeleteActionExecute();
    void SaveSettingActionExecute();
    void LoadSettingActionExecute();
    // The events: each shows what it throws in the default error box.
    void ListBox1Click();
    // False when the load failed.
    bool FormShow();
    // Whether the window may close (false after a failed save, or when the user cancelled at a
    // question).
    bool FormClose();

    // Marks the window as the one of this settings file, for a second start to find it.
    void SetInstanceKey(std::uint64_t key);

    // Keys the main window takes before the dialog manager: Enter presses the focused button,
    // the arrow keys move between the buttons. True when taken.
    bool DialogKey(const MSG &msg);

    // The default error box: the message (AppendPeriod) under the application title, error icon,
    // one OK button, modal to the application.
    void HandleException(const std::exception &error);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // IMainWindow
    std::unique_ptr<IEntryDialog> CreateInputForm() override;
    void ShowErrorBox(const std::string &text) override;
    TAnswer AskYesNoCancel(const std::string &text) override;
    void SetCommandEnabled(TCommand command, bool enabled) override;
    void Close() override;

    void CreateControls();
    void CreateMenuBar();
    void ApplyDpi(unsigned dpi);
    void Anchor();
    void FocusFirstTabStop();
    // Remembers the focused control before a dialog or box disables the window, which takes the
    // focus away before the window hears it is deactivated.
    void RememberFocus();
    // Gives the focus back to the remembered control, or the next enabled one in tab order.
    void RestoreFocus();

    const HINSTANCE FInstance;
    const SettingsPathProvider FSettingsPath;
    HWND FHandle = nullptr;
    HFONT FFont = nullptr;
    unsigned FDpi = 96;
    // What the design sizes scale by at FDpi: FFont's text height (rules/Layout.h).
    TLayoutScale FScale;
    std::exception_ptr FCreateError;

    // Created in this order; the UDP client opens after the controls, the menu after it.
    HWND Button1 = nullptr;
    std::unique_ptr<TComputerListBox> ListBox1;
    HWND Button2 = nullptr;
    HWND Button3 = nullptr;
    HWND Button4 = nullptr;
    const UdpClientFactory *FMakeUdpClient = nullptr;
    std::unique_ptr<IDatagramSender> IdUDPClient1;
    HMENU MainMenu1 = nullptr;
    // Made once the list and the UDP client exist.
    std::unique_ptr<TMainWindowCommands> FCommands;

    HWND FFocus = nullptr; // the control that had the focus when the window last lost it
    bool FShown = false;
    bool FKeyed = false;
};

// The window property holding the settings file's instance key (SettingsInstanceKey as a number).
inline constexpr const wchar_t *InstanceKeyProperty = L"PellmoraKey";

// The one main window: set once its menu bar is made, before its window and controls; null
// before, after, and when the window could not be made.
extern TForm1 *Form1;
