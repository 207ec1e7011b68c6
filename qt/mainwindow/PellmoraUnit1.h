#pragma once

#include "commands/MainWindowCommands.h"
#include "rules/Captions.h"
#include "wol/DatagramSender.h"

#include <QMainWindow>

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>

class IMessageBoxes;
class QAction;
class QMenu;
class QMenuBar;
class QPushButton;
class TComputerListBox;

// The main window: the computer list, its four command buttons and the menu bar. What its commands
// do is TMainWindowCommands' (commands/); this is their Qt shell.
class TForm1 : public QMainWindow, private IMainWindow
{
    Q_OBJECT
public:
    // Opens the UDP client the window sends with; thrown errors end the window's creation.
    using UdpClientFactory = std::function<std::unique_ptr<IDatagramSender>()>;
    // The settings file's path, asked anew for every load and save.
    using SettingsPathProvider = TMainWindowCommands::SettingsPathProvider;

    // Throws whatever opening the UDP client throws. boxes shows every error box of the window.
    TForm1(const UdpClientFactory &makeUdpClient, std::shared_ptr<IMessageBoxes> boxes,
           SettingsPathProvider settingsPath, QWidget *parent = nullptr);
    ~TForm1() override;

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

    // The default error box: the message (AppendPeriod, rules/ErrorText.h) under "Pellmora",
    // critical icon, one OK button, modal to the whole application.
    void HandleException(const std::exception &error);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // IMainWindow
    std::unique_ptr<IEntryDialog> CreateInputForm() override;
    void ShowErrorBox(const std::string &text) override;
    TAnswer AskYesNoCancel(const std::string &text) override;
    void SetCommandEnabled(TCommand command, bool enabled) override;
    void Close() override;

    void Anchor();
    // The action of a command.
    QAction *Command(TCommand command) const;

    const std::shared_ptr<IMessageBoxes> FBoxes;
    const SettingsPathProvider FSettingsPath;
    const unsigned FDpi;

    // Created in this order; the UDP client opens after the controls and actions exist.
    QWidget *const FClientArea;
    QPushButton *const Button1;
    TComputerListBox *const ListBox1;
    QPushButton *const Button2;
    QPushButton *const Button3;
    QPushButton *const Button4;
    QObject *const ActionList1;
    QAction *const ApplicationCloseAction;
    QAction *const WakeOnLanAction;
    QAction *const ListAddAction;
    QAction *const ListDeleteAction;
    QAction *const ListEditAction;
    QAction *const SaveSettingAction;
    QAction *const LoadSettingAction;
    const std::unique_ptr<IDatagramSender> IdUDPClient1;
    QMenuBar *const MainMenu1;
    QMenu *const N1;
    QMenu *const N3;
    QMenu *const N4;
    QAction *const N2;
    QAction *const N5;
    QAction *const N6;
    QAction *const N7;
    QAction *const WakeOnLan1;

    TMainWindowCommands FCommands;
    bool FShown = false;
};

// The one main window: set once its members (the controls and the UDP client) are made, as its
// constructor's body begins; null before and after.
extern TForm1 *Form1;

// Creates Form1. When that fails, shows the start-up error box "アプリケーション エラー" naming the
// error and giving its message (StartupErrorText, rules/ErrorText.h), and returns null; the
// settings file is then never read.
TForm1 *CreateForm1(const TForm1::UdpClientFactory &makeUdpClient,
                    const std::shared_ptr<IMessageBoxes> &boxes, TForm1::SettingsPathProvider settingsPath);
