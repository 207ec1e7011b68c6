#pragma once

// The windows around the main window's commands, as fakes that record what the commands asked of
// them, and the settings files the command tests start from.

#include "commands/MainWindowView.h"
#include "core/ComputerList.h"
#include "rules/OctetFields.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TFakeWindow;

// The dialog as its fields hold a MAC address: six octet texts, so a record of more or fewer than
// six bytes reads back as the real dialog gives it.
class TFakeDialog : public IEntryDialog
{
public:
    explicit TFakeDialog(TFakeWindow &window);
    ~TFakeDialog() override;

    void SetCaption(const std::string &caption) override { Caption = caption; }
    std::string GetComputerName() const override { return Name; }
    void SetComputerName(const std::string &name) override { Name = name; }
    TBytes GetMacAddress() const override { return OctetTextsToMac(Octets); }
    void SetMacAddress(const TBytes &mac) override { Octets = MacToOctetTexts(mac); }
    bool ShowModal() override;

    std::string Caption;
    std::string Name;
    TOctetTexts Octets;

private:
    TFakeWindow &FWindow;
};

// The window around the commands: records every box, question, state and close, and answers
// each dialog with what the test scripts.
class TFakeWindow : public IMainWindow
{
public:
    std::unique_ptr<IEntryDialog> CreateInputForm() override
    {
        ++DialogsMade;
        return std::make_unique<TFakeDialog>(*this);
    }
    void ShowErrorBox(const std::string &text) override { Errors.push_back(text); }
    TAnswer AskYesNoCancel(const std::string &text) override
    {
        Questions.push_back(text);
        return Answer;
    }
    void SetCommandEnabled(TCommand command, bool enabled) override { States[command] = enabled; }
    void Close() override { ++Closes; }

    // What the user does in a shown dialog; true for OK. Unset: Cancel.
    std::function<bool(TFakeDialog &)> User;
    int DialogsMade = 0;
    int DialogsAlive = 0;
    int DialogsShown = 0;
    std::vector<std::string> ShownCaptions;
    std::vector<std::string> Errors;
    std::vector<std::string> Questions;
    TAnswer Answer = TAnswer::Cancel;
    std::map<TCommand, bool> States;
    int Closes = 0;
};

inline TFakeDialog::TFakeDialog(TFakeWindow &window) : FWindow(window)
{
    ++FWindow.DialogsAlive;
}

inline TFakeDialog::~TFakeDialog()
{
    --FWindow.DialogsAlive;
}

inline bool TFakeDialog::ShowModal()
{
    ++FWindow.DialogsShown;
    FWindow.ShownCaptions.push_back(Caption);
    return FWindow.User && FWindow.User(*this);
}

inline std::string Ini(const std::vector<std::pair<std::string, std::string>> &computers)
{
    std::string text = "[Settings]\r\nComputerCount=" + std::to_string(computers.size()) + "\r\n";
    for (std::size_t i = 0; i < computers.size(); ++i)
        text += "[ComputerInfo" + std::to_string(i + 1) + "]\r\nComputerName=" + computers[i].first +
                "\r\nMacAddress=" + computers[i].second + "\r\n";
    return text;
}

inline std::vector<std::string> Names(const IComputerList &list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.push_back(list.Text(i));
    return names;
}
