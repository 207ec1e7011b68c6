#pragma once

#include "rules/Captions.h"
#include "settings/SettingsStamp.h"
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

// The main window: the computer list, its four command buttons and the menu bar. The rules it
// follows (command states, captions, error texts) come from rules/; this is their Qt shell.
class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    // Opens the UDP client the window sends with; thrown errors end the window's creation.
    using UdpClientFactory = std::function<std::unique_ptr<IDatagramSender>()>;
    // The settings file's path, asked anew for every load and save.
    using SettingsPathProvider = std::function<std::filesystem::path()>;

    // Throws whatever opening the UDP client throws. boxes shows every error box of the window.
    TForm1(const UdpClientFactory &makeUdpClient, std::shared_ptr<IMessageBoxes> boxes,
           SettingsPathProvider settingsPath, QWidget *parent = nullptr);
    ~TForm1() override;

    // Command handlers. Errors propagate; the bound controls show them in the default error box.
    void WakeOnLanActionExecute();
    void ApplicationCloseActionExecute();
    void ListAddActionExecute();
    void ListBox1Click();
    void ListEditActionExecute();
    void ListDeleteActionExecute();
    void FormShow();
    void SaveSettingActionExecute();
    void LoadSettingActionExecute();
    // Saves a changed list; returns whether the window may close (false when the user kept a file
    // another program changed).
    bool FormClose();

    // The default error box: the message (AppendPeriod, rules/ErrorText.h) under "Pellmora",
    // critical icon, one OK button, modal to the whole application.
    void HandleException(const std::exception &error);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Runs a handler, showing what it throws in the default error box. Returns whether it ended
    // without an error.
    template <typename Handler> bool Guarded(Handler &&handler) noexcept;
    // Saves the list over the file the load read. When another program changed that file since, asks
    // whether to overwrite it; returns false, with nothing written, when the user says No.
    bool SaveList();
    void UpdateActionStates();
    void Anchor();
    // The action of a command.
    QAction *Command(TCommand command) const;

    const std::shared_ptr<IMessageBoxes> FBoxes;
    const SettingsPathProvider FSettingsPath;
    const double FScale;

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

    bool FModified = false;
    bool FShown = false;
    // What the last load or save saw of the settings file at FStampPath; unknown after a failed load.
    TSettingsStamp FStamp;
    std::filesystem::path FStampPath;
};

// The one main window, from its construction on; null before and after.
extern TForm1 *Form1;

// Creates Form1. When that fails, shows the start-up error box "アプリケーション エラー" naming the
// error and giving its message (StartupErrorText, rules/ErrorText.h), and returns null; the
// settings file is then never read.
TForm1 *CreateForm1(const TForm1::UdpClientFactory &makeUdpClient,
                    const std::shared_ptr<IMessageBoxes> &boxes, TForm1::SettingsPathProvider settingsPath);
