#include "win32/mainwindow/ComputerListBox.h"

#include "core/Errors.h"
#include "rules/ErrorText.h"
#include "win32/common/WideText.h"

#include <algorithm>
#include <vector>

namespace {

std::int64_t NowMs()
{
    return static_cast<std::int64_t>(GetTickCount64());
}

} // namespace

TComputerListBox::TComputerListBox(HWND parent, int id, HINSTANCE instance)
    // No LBS_SORT: rows stay in the order they come. LBS_NOINTEGRALHEIGHT: the list keeps its
    // distance to the bottom edge instead of shrinking to whole rows.
    : FHandle(CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_EXTENDEDSEL | LBS_NOTIFY |
                                  LBS_NOINTEGRALHEIGHT,
                              0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                              nullptr)),
      FTypeAhead(WindowsLowerCase)
{
    if (!FHandle)
        throw EOutOfResources();
    SetWindowLongPtrW(FHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    FControlProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(FHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TComputerListBox::ListProc)));
}

TComputerListBox::~TComputerListBox()
{
    if (IsWindow(FHandle) &&
        GetWindowLongPtrW(FHandle, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&TComputerListBox::ListProc)) {
        SetWindowLongPtrW(FHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FControlProc));
        SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
    }
}

void TComputerListBox::SetHandlers(std::function<void()> onUserSelectionChange,
                                   std::function<void(const std::exception &)> onError)
{
    FOnUserSelectionChange = std::move(onUserSelectionChange);
    FOnError = std::move(onError);
}

void TComputerListBox::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(index);
}

int TComputerListBox::Count() const
{
    return static_cast<int>(FRecords.size());
}

std::string TComputerListBox::Text(int index) const
{
    CheckIndex(index);
    const LRESULT length = SendMessageW(FHandle, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length <= 0)
        return {};
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
    const LRESULT copied = SendMessageW(FHandle, LB_GETTEXT, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(buffer.data()));
    return WideToUtf8(std::wstring_view(buffer.data(), copied > 0 ? static_cast<std::size_t>(copied) : 0));
}

TComputerInfo *TComputerListBox::Record(int index) const
{
    CheckIndex(index);
    return FRecords[static_cast<std::size_t>(index)].get();
}

bool TComputerListBox::Selected(int index) const
{
    CheckIndex(index);
    return SendMessageW(FHandle, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
}

int TComputerListBox::SelectedCount() const
{
    const LRESULT selected = SendMessageW(FHandle, LB_GETSELCOUNT, 0, 0);
    return selected > 0 ? static_cast<int>(selected) : 0;
}

void TComputerListBox::BeginAppendRun(int rows)
{
    // A few rows cost less than a redraw of the whole control.
    constexpr int LongRun = 64;
    if (rows < LongRun || FDrawingHeld)
        return;
    FRecords.reserve(FRecords.size() + static_cast<std::size_t>(rows));
    // Room for the rows and their text, so the control does not grow its arrays row by row. The
    // text bytes are a guess of 16 UTF-16 units a name; too little only means it grows later.
    SendMessageW(FHandle, LB_INITSTORAGE, static_cast<WPARAM>(rows),
                 static_cast<LPARAM>(rows) * 16 * static_cast<LPARAM>(sizeof(wchar_t)));
    SendMessageW(FHandle, WM_SETREDRAW, FALSE, 0);
    FDrawingHeld = true;
}

void TComputerListBox::EndAppendRun()
{
    if (!FDrawingHeld)
        return;
    FDrawingHeld = false;
    SendMessageW(FHandle, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(FHandle, nullptr, TRUE);
}

void TComputerListBox::Append(const std::string &text, std::unique_ptr<TComputerInfo> record)
{
    // Room first, so the push after the control took the row can't fail. Growing by one each time
    // would copy every record pointer at every append.
    if (FRecords.size() == FRecords.capacity())
        FRecords.reserve(std::max<std::size_t>(16, 2 * FRecords.size()));
    const std::wstring wide = Utf8ToWide(text);
    const LRESULT row = SendMessageW(FHandle, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    if (row == LB_ERR || row == LB_ERRSPACE)
        throw EOutOfResources();
    FRecords.push_back(std::move(record));
}

void TComputerListBox::DeleteRow(int index)
{
    CheckIndex(index);
    SendMessageW(FHandle, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    FRecords.erase(FRecords.begin() + index);
}

void TComputerListBox::SetRowText(int index, const std::string &text)
{
    CheckIndex(index);
    const std::wstring wide = Utf8ToWide(text);
    // The control has no way to replace a row's text: the row is taken out and put back.
    SendMessageW(FHandle, WM_SETREDRAW, FALSE, 0);
    SendMessageW(FHandle, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    const LRESULT row = SendMessageW(FHandle, LB_INSERTSTRING, static_cast<WPARAM>(index),
                                     reinterpret_cast<LPARAM>(wide.c_str()));
    if (!FDrawingHeld) {
        SendMessageW(FHandle, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(FHandle, nullptr, TRUE);
    }
    if (row == LB_ERR || row == LB_ERRSPACE) {
        // The record has lost its row: drop it too, so rows and records stay in step.
        FRecords.erase(FRecords.begin() + index);
        throw EOutOfResources();
    }
}

void TComputerListBox::SelectRow(int index)
{
    CheckIndex(index);
    SendMessageW(FHandle, LB_SETSEL, TRUE, static_cast<LPARAM>(index));
}

void TComputerListBox::OnChar(wchar_t unit)
{
    if (unit == L'\b') {
        FHighSurrogate = 0;
        Carry(FTypeAhead.Backspace(NowMs(), *this));
        return;
    }
    // A character outside the BMP comes as two WM_CHAR messages.
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        FHighSurrogate = unit;
        return;
    }
    std::wstring typed;
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (!FHighSurrogate)
            return;
        typed = {FHighSurrogate, unit};
    } else {
        typed = {unit};
    }
    FHighSurrogate = 0;
    const std::string utf8 = WideToUtf8(typed);
    if (IsTypeAheadText(utf8))
        Carry(FTypeAhead.Type(utf8, NowMs(), *this));
}

void TComputerListBox::Carry(const TTypeAhead::TAnswer &answer)
{
    switch (answer.Action) {
    case TTypeAhead::TAction::NoChange:
        return;
    case TTypeAhead::TAction::FocusFirstRow:
        if (answer.Row >= 0)
            SendMessageW(FHandle, LB_SETCARETINDEX, static_cast<WPARAM>(answer.Row), FALSE);
        break;
    case TTypeAhead::TAction::SelectRow:
        SendMessageW(FHandle, LB_SETSEL, FALSE, -1);
        SendMessageW(FHandle, LB_SETSEL, TRUE, static_cast<LPARAM>(answer.Row));
        SendMessageW(FHandle, LB_SETANCHORINDEX, static_cast<WPARAM>(answer.Row), 0);
        SendMessageW(FHandle, LB_SETCARETINDEX, static_cast<WPARAM>(answer.Row), FALSE);
        break;
    }
    // The user's own change, however the search reached it.
    if (FOnUserSelectionChange)
        FOnUserSelectionChange();
}

LRESULT CALLBACK TComputerListBox::ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *const list = reinterpret_cast<TComputerListBox *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    const WNDPROC control = list->FControlProc;
    switch (message) {
    case WM_CHAR:
        // Every typed character is ours: the control's own search must not run beside ours.
        try {
            list->OnChar(static_cast<wchar_t>(wParam));
        } catch (const std::exception &error) {
            if (list->FOnError)
                list->FOnError(error);
        } catch (...) {
            if (list->FOnError)
                list->FOnError(Exception(UnknownErrorMessage));
        }
        return 0;
    case WM_NCDESTROY:
        // The window goes: the control's own procedure ends it, and the object lets go of it.
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(control));
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        break;
    default:
        break;
    }
    return CallWindowProcW(control, window, message, wParam, lParam);
}
