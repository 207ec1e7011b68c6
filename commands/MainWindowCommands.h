#pragma once

#include "commands/MainWindowView.h"
#include "rules/Captions.h"
#include "settings/SettingsStamp.h"
#include "wol/DatagramSender.h"

#include <array>
#include <exception>
#include <filesystem>
#include <functional>

// How a save at close ended.
enum class TSaveResult
{
    Saved,
    NotWritten, // the user said No: the window closes without writing
    Cancelled   // the user said Cancel: the window stays open
};

// The main window's commands, step by step, once for both front ends: the first show, add, change,
// delete, wake, and the save on close with its question. A front end's TForm1 makes the widgets and
// hands each event over to one of these.
class TMainWindowCommands
{
public:
    // The settings file's path, asked anew for every load and save.
    using SettingsPathProvider = std::function<std::filesystem::path()>;

    // Every command starts enabled and FModified false. The references must outlive this object.
    TMainWindowCommands(IMainWindow &window, IComputerRows &list, IDatagramSender &udpClient,
                        SettingsPathProvider settingsPath);

    // The events. Each shows what it throws in the default error box and returns.

    // The first show: load, then the command states, also when the load failed (the rows it
    // appended stay, and the states follow them). False when either failed.
    bool FormShow();
    // The close: saves when the list was modified. True when the window may close, also when the
    // user chose to close without writing; false after a failed save or when the user cancelled.
    bool FormClose();
    // A selection change the user made.
    void ListBox1Click();
    // A command from one of its controls; a disabled command does nothing.
    void Execute(TCommand command);
    bool Enabled(TCommand command) const;

    // The handlers. Errors propagate to the caller.
    void ApplicationCloseActionExecute();
    void WakeOnLanActionExecute();
    void ListAddActionExecute();
    // Changes the first selected row; with none selected, throws the list's index error after the
    // dialog was made and before it is shown, changing nothing.
    void ListEditActionExecute();
    // Removes every selected row; FModified is set also when none was.
    void ListDeleteActionExecute();
    // Appends the stored computers and clears FModified.
    void LoadSettingActionExecute();
    // Writes every row over the file the load read and clears FModified. When another program
    // changed or removed that file since, asks first; when the load could not read it, asks
    // whether to replace it whole; neither where the file can't be written. When the user answers
    // No or Cancel nothing is written and FModified stays set.
    TSaveResult SaveSettingActionExecute();
    void UpdateActionStates();

    bool Modified() const { return FModified; }

    // The default error box for an error.
    void HandleException(const std::exception &error);

private:
    // Runs a handler, showing what it throws in the default error box. True when nothing was thrown.
    template <typename Handler> bool Guarded(Handler &&handler) noexcept;
    void SetEnabled(TCommand command, bool enabled);

    IMainWindow &FWindow;
    IComputerRows &FList;
    IDatagramSender &FUdpClient;
    const SettingsPathProvider FSettingsPath;

    std::array<bool, CommandCount> FEnabled;
    bool FModified = false;
    // What the last load or save saw of the file at FStampPath and its folder.
    TSettingsStamp FStamp;
    std::filesystem::path FStampPath;
    // The last load found a file at FStampPath that it could not read.
    bool FUnread = false;
};
