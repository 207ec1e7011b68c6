/*
 * Runs the main window's commands over the window, list and datagram-sender interfaces, so each
 * front end only forwards its events. The event entries (FormShow, FormClose, ListBox1Click,
 * Execute) run the handlers through Guarded, which turns any exception into the default error box
 * and a false result. The handlers share FModified. The load and the save share FStamp, FStampPath
 * and FUnread, so a save is checked against what the last load or save saw of the file. FEnabled
 * mirrors the window's enabled controls through SetEnabled, and UpdateActionStates refreshes it
 * after each list change.
 */
#include "commands/MainWindowCommands.h"

#include "core/Errors.h"
#include "rules/CommandStates.h"
#include "rules/ErrorText.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "wol/WakeOnLan.h"

#include <utility>

TMainWindowCommands::TMainWindowCommands(IMainWindow &window, IComputerRows &list, IDatagramSender &udpClient,
                                         SettingsPathProvider settingsPath)
    : FWindow(window), FList(list), FUdpClient(udpClient), FSettingsPath(std::move(settingsPath))
{
    // Until the first UpdateActionStates every command counts as enabled, so Execute runs any
    // command it is given.
    FEnabled.fill(true);
}

// Everything is caught, and an exception of no std type becomes Exception(UnknownErrorMessage), so
// no handler's error leaves an event entry.
template <typename Handler> bool TMainWindowCommands::Guarded(Handler &&handler) noexcept
{
    try {
        handler();
        return true;
    } catch (const std::exception &error) {
        HandleException(error);
    } catch (...) {
        HandleException(Exception(UnknownErrorMessage));
    }
    return false;
}

void ShowDefaultErrorBox(IMainWindow &window, const std::exception &error)
{
    window.ShowErrorBox(AppendPeriod(ErrorMessage(error)));
}

void TMainWindowCommands::HandleException(const std::exception &error)
{
    ShowDefaultErrorBox(FWindow, error);
}

bool TMainWindowCommands::FormShow()
{
    const bool loaded = Guarded([this] { LoadSettingActionExecute(); });
    // The states follow the list also after a failed load: an empty list offers nothing to change.
    return Guarded([this] { UpdateActionStates(); }) && loaded;
}

bool TMainWindowCommands::FormClose()
{
    // Stays false when the save throws, so the window stays open after a failed save; Saved and
    // NotWritten both let it close, Cancelled does not.
    bool close = false;
    return Guarded([this, &close] {
               close = !FModified || SaveSettingActionExecute() != TSaveResult::Cancelled;
           }) &&
           close;
}

void TMainWindowCommands::ListBox1Click()
{
    Guarded([this] { UpdateActionStates(); });
}

bool TMainWindowCommands::Enabled(TCommand command) const
{
    return FEnabled[static_cast<std::size_t>(command)];
}

void TMainWindowCommands::Execute(TCommand command)
{
    // A disabled command returns before Guarded, so it shows no box and changes nothing.
    if (!Enabled(command))
        return;
    Guarded([this, command] {
        switch (command) {
        case TCommand::ApplicationClose:
            return ApplicationCloseActionExecute();
        case TCommand::WakeOnLan:
            return WakeOnLanActionExecute();
        case TCommand::ListAdd:
            return ListAddActionExecute();
        case TCommand::ListDelete:
            return ListDeleteActionExecute();
        case TCommand::ListEdit:
            return ListEditActionExecute();
        case TCommand::SaveSetting:
            // The save's result matters only at close; as a plain command it is dropped.
            SaveSettingActionExecute();
            return;
        case TCommand::LoadSetting:
            return LoadSettingActionExecute();
        }
    });
}

void TMainWindowCommands::SetEnabled(TCommand command, bool enabled)
{
    FEnabled[static_cast<std::size_t>(command)] = enabled;
    FWindow.SetCommandEnabled(command, enabled);
}

void TMainWindowCommands::UpdateActionStates()
{
    const TCommandStates states = CommandStatesFor(FList);
    SetEnabled(TCommand::WakeOnLan, states.WakeOnLan);
    SetEnabled(TCommand::ListDelete, states.ListDelete);
    SetEnabled(TCommand::ListEdit, states.ListEdit);
}

void TMainWindowCommands::ApplicationCloseActionExecute()
{
    FWindow.Close();
}

void TMainWindowCommands::WakeOnLanActionExecute()
{
    WakeSelectedComputers(FList, FUdpClient);
}

void TMainWindowCommands::LoadSettingActionExecute()
{
    // Reset before the load, so a load that fails with any other error leaves no stamp of an
    // earlier file behind.
    FStamp = TSettingsStamp();
    FStampPath = FSettingsPath();
    FUnread = false;
    try {
        FStamp = LoadComputers(FList, FStampPath);
    } catch (const EIniFileUnreadable &unread) {
        // An unreadable file keeps its stamp and FUnread and is rethrown to the caller; FModified
        // keeps its value, so a later close still offers the save.
        FStamp = unread.Stamp();
        FUnread = true;
        throw;
    }
    FModified = false;
}

TSaveResult TMainWindowCommands::SaveSettingActionExecute()
{
    const std::filesystem::path path = FSettingsPath();
    // A stamp tells only of the file it was taken from; a file of another name is saved over. One
    // of the same name in a renamed working folder is checked against it, folder and all.
    const bool sameName = path.filename() == FStampPath.filename();
    const TSettingsStamp loaded = sameName ? FStamp : TSettingsStamp();
    // A file whose list was never shown is not saved over without the user's word, nor once it
    // changed after that; only the user may drop another program's change.
    TSaveMode mode = FUnread && sameName ? TSaveMode::AskReplace : TSaveMode::IfUnchanged;
    TSettingsStamp saved;
    // Each Yes retries with a stronger mode. For example, IfUnchanged on a changed file throws
    // ESettingsChanged, and Yes retries with Overwrite. AskReplace throws EReplaceUnread, and Yes
    // retries with Replace; if that file has also changed, the next Yes uses ReplaceChanged.
    for (;;) {
        TAnswer answer = TAnswer::Cancel;
        try {
            saved = SaveComputers(FList, path, loaded, mode);
            break;
        } catch (const EReplaceUnread &question) {
            answer = FWindow.AskYesNoCancel(ErrorMessage(question));
            mode = TSaveMode::Replace;
        } catch (const ESettingsChanged &question) {
            answer = FWindow.AskYesNoCancel(ErrorMessage(question));
            mode = mode == TSaveMode::IfUnchanged || mode == TSaveMode::Overwrite ? TSaveMode::Overwrite
                                                                                  : TSaveMode::ReplaceChanged;
        }
        if (answer == TAnswer::No)
            return TSaveResult::NotWritten;
        if (answer != TAnswer::Yes)
            return TSaveResult::Cancelled;
    }
    // Only a written file moves the stamp; No and Cancel return above with every field as it was.
    FStamp = saved;
    FStampPath = path;
    FUnread = false;
    FModified = false;
    return TSaveResult::Saved;
}

void TMainWindowCommands::ListDeleteActionExecute()
{
    // Walks backwards so a deletion shifts only rows already visited. For example, with rows 1 and
    // 2 of 3 selected, row 2 goes first, then row 1.
    for (int i = FList.Count() - 1; i >= 0; --i) {
        if (FList.Selected(i))
            FList.DeleteRow(i);
    }
    FModified = true;
    UpdateActionStates();
}

void TMainWindowCommands::ListAddActionExecute()
{
    {
        // The dialog's scope ends before UpdateActionStates, so it is destroyed before the command
        // ends, as IEntryDialog requires.
        const std::unique_ptr<IEntryDialog> dialog = FWindow.CreateInputForm();
        dialog->SetCaption(AddDialogCaption);
        if (dialog->ShowModal()) {
            auto info = std::make_unique<TComputerInfo>();
            info->ComputerName = dialog->GetComputerName();
            info->MacAddress = dialog->GetMacAddress();
            FList.Append(dialog->GetComputerName(), std::move(info));
            FModified = true;
        }
    }
    UpdateActionStates();
}

void TMainWindowCommands::ListEditActionExecute()
{
    // Taken before the dialog is made; with no selection Record throws on the index below.
    const int row = FirstSelectedRow(FList);
    {
        const std::unique_ptr<IEntryDialog> dialog = FWindow.CreateInputForm();
        dialog->SetCaption(EditDialogCaption);
        // With no row selected this throws the list's index error before anything changed.
        TComputerInfo *const info = FList.Record(row);
        dialog->SetComputerName(info->ComputerName);
        dialog->SetMacAddress(info->MacAddress);
        if (dialog->ShowModal()) {
            // The row text changes before the record; if SetRowText throws, the record keeps its
            // old values.
            FList.SetRowText(row, dialog->GetComputerName());
            info->ComputerName = dialog->GetComputerName();
            info->MacAddress = dialog->GetMacAddress();
            // Replacing the text cleared the row's selection; it ends selected, as it began.
            FList.SelectRow(row);
        }
        // Shown once, the dialog counts as a change, OK or Cancel.
        FModified = true;
    }
    UpdateActionStates();
}
