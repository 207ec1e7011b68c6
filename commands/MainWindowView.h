#pragma once

#include "core/Bytes.h"
#include "core/ComputerList.h"
#include "rules/Captions.h"

#include <exception>
#include <memory>
#include <string>

// What the main window's commands need of the windows around them. Each front end implements
// these with its own toolkit; the sequences in MainWindowCommands.h run over them unchanged.

// The main window's list, with the changes only the program makes: none of them counts as a
// selection change of the user's. Each throws EListError for an index outside the list.
class IComputerRows : public IComputerList
{
public:
    // Removes the row and destroys its record.
    virtual void DeleteRow(int index) = 0;
    // The row keeps its position and its record.
    virtual void SetRowText(int index, const std::string &text) = 0;
    // Selects the row; the other rows keep their states.
    virtual void SelectRow(int index) = 0;
};

// The entry dialog, made for one command and destroyed before the command ends.
class IEntryDialog
{
public:
    virtual ~IEntryDialog() = default;
    virtual void SetCaption(const std::string &caption) = 0;
    // The name field's text as it stands (not trimmed), UTF-8.
    virtual std::string GetComputerName() const = 0;
    virtual void SetComputerName(const std::string &name) = 0;
    // Exactly six bytes, one per octet field.
    virtual TBytes GetMacAddress() const = 0;
    // The first six bytes into the octet fields; fields past the end stay empty.
    virtual void SetMacAddress(const TBytes &mac) = 0;
    // Shows the dialog modally over the main window; true when it closed with OK.
    virtual bool ShowModal() = 0;
};

// The answers to a question at close, as a desktop program's "save changes?" has them.
enum class TAnswer
{
    Yes,   // write the list over the file
    No,    // close without writing
    Cancel // keep the window open
};

class IMainWindow
{
public:
    virtual ~IMainWindow() = default;
    // A fresh, hidden entry dialog owned by the main window.
    virtual std::unique_ptr<IEntryDialog> CreateInputForm() = 0;
    // The default error box: text under ApplicationTitle, an error icon, one OK button, modal to the
    // whole application. Returns once it is dismissed.
    virtual void ShowErrorBox(const std::string &text) = 0;
    // A question under ApplicationTitle with Yes, No and Cancel, Cancel the default (also for
    // Escape and the close box), modal to the application.
    virtual TAnswer AskYesNoCancel(const std::string &text) = 0;
    // Enables or greys every control bound to the command.
    virtual void SetCommandEnabled(TCommand command, bool enabled) = 0;
    // Asks the window to close, exactly as its close box does.
    virtual void Close() = 0;
};

// The default error box for an error: its message, with "." appended as AppendPeriod says.
void ShowDefaultErrorBox(IMainWindow &window, const std::exception &error);
