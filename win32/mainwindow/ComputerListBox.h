#pragma once

#include "commands/MainWindowView.h"
#include "rules/TypeAhead.h"

#include "win32/common/Windows.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The main window's computer list over a standard LISTBOX with extended selection. The window
// holds each row's record, in row order beside the control's rows, so removing a row destroys its
// record.
//
// The control's own type-ahead is replaced by TTypeAhead (rules/TypeAhead.h) with the system's
// lower case: typed characters never reach the control. What the search selects is the user's
// own change and is reported through the selection handler, as LBN_SELCHANGE reports clicks and
// arrow keys to the parent.
class TComputerListBox : public IComputerRows
{
public:
    // Creates the control as a child of parent with the given ID.
    TComputerListBox(HWND parent, int id, HINSTANCE instance);
    ~TComputerListBox() override;
    TComputerListBox(const TComputerListBox &) = delete;
    TComputerListBox &operator=(const TComputerListBox &) = delete;

    HWND Handle() const { return FHandle; }

    int Count() const override;
    std::string Text(int index) const override;
    TComputerInfo *Record(int index) const override;
    bool Selected(int index) const override;
    void Append(const std::string &text, std::unique_ptr<TComputerInfo> record) override;
    // One LB_GETSELCOUNT.
    int SelectedCount() const override;
    // A long load reserves the control's storage once and draws once, at the end.
    void BeginAppendRun(int rows) override;
    void EndAppendRun() override;

    // Program-side changes: none of them runs the selection handler. Each throws EListError for an
    // index outside the list.
    void DeleteRow(int index) override;
    // Replacing a row's text clears its selected state, as the control does.
    void SetRowText(int index, const std::string &text) override;
    void SelectRow(int index) override;

    // Run for a selection change the search made; errors it throws go to the error handler.
    void SetHandlers(std::function<void()> onUserSelectionChange,
                     std::function<void(const std::exception &)> onError);

private:
    // The control's messages pass here first. Its window procedure is replaced, not subclassed
    // through comctl32, whose subclass chain looks itself up in the window's properties at every
    // message: under Wine a call to the wineserver for each row a load adds.
    static LRESULT CALLBACK ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void CheckIndex(int index) const;
    void OnChar(wchar_t unit);
    void Carry(const TTypeAhead::TAnswer &answer);

    HWND FHandle;
    WNDPROC FControlProc = nullptr; // the list box's own window procedure
    std::vector<std::unique_ptr<TComputerInfo>> FRecords;
    TTypeAhead FTypeAhead;
    wchar_t FHighSurrogate = 0;
    bool FDrawingHeld = false;
    std::function<void()> FOnUserSelectionChange;
    std::function<void(const std::exception &)> FOnError;
};
