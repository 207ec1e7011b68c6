/*
 * Builds and runs the modal entry dialog for a computer name and six MAC octets in plain Win32.
 * The constructor creates the window hidden, and its WM_CREATE makes the controls and lays them
 * out through ApplyDpi. The caller then fills the fields and calls ShowModal, which pumps messages
 * through RunModalLoop, with DialogKey taking Enter, Escape and Tab first. The buttons, Enter and
 * the close box all go through TryClose, which runs the entry check in FormCloseQuery and sets
 * FModalResult only when it passes; that value ends the loop. The octet and name edits are
 * subclassed to EditProc, which filters typed and pasted text, while FFocus and FOkIsDefault
 * follow the focus across activations and the default button.
 */
#include "win32/dialog/InputFormUnit.h"

#include "core/Errors.h"
#include "rules/Captions.h"
#include "rules/EntryCheck.h"
#include "rules/ErrorText.h"
#include "rules/Layout.h"
#include "rules/OctetFields.h"
#include "rules/Placement.h"
#include "win32/common/ControlIds.h"
#include "win32/common/WideText.h"
#include "win32/common/WindowFont.h"
#include "win32/common/WindowObject.h"
#include "win32/dialog/ModalLoop.h"

#include <commctrl.h>
#include <imm.h>

#include <optional>

// Set by the constructor once the window exists; the destructor clears it only while it still
// points at that object.
TInputForm *InputForm = nullptr;

namespace {

// Shared by AdjustWindowRectExForDpi and CreateWindowExW, so the frame added to the client size
// matches the window that is created.
constexpr DWORD DialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD DialogExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE;

// Subclass IDs: what kind of field an edit is.
constexpr UINT_PTR OctetFieldSubclass = 1;
constexpr UINT_PTR NameFieldSubclass = 2;

// A child window's id goes in CreateWindowExW's menu argument.
HMENU ControlId(int id)
{
    return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
}

// Converts a design rectangle to pixels at the font's scale, then moves and sizes the control
// without changing z-order or activation.
void Place(HWND control, const TRect &design, TLayoutScale scale)
{
    const TRect rect = Scale(design, scale);
    SetWindowPos(control, nullptr, rect.Left, rect.Top, rect.Width, rect.Height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// A label sized to its text in the dialog's font.
void PlaceSizedToText(HWND label, const TPoint &design, TLayoutScale scale, HFONT font)
{
    // DrawTextW with DT_CALCRECT measures without drawing; if GetDC fails, the extent stays zero
    // and the label gets no size.
    const std::wstring text = WindowTextWide(label);
    RECT extent{0, 0, 0, 0};
    if (HDC dc = GetDC(label)) {
        const HGDIOBJ previous = SelectObject(dc, font);
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &extent,
                  DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, previous);
        ReleaseDC(label, dc);
    }
    // Only the position is scaled; the size is already in pixels of the selected font.
    SetWindowPos(label, nullptr, Scale(design.X, scale), Scale(design.Y, scale), extent.right - extent.left,
                 extent.bottom - extent.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Compares the class name without regard to case, because the controls are created with class
// "EDIT".
bool IsEdit(HWND control)
{
    wchar_t name[16] = {};
    GetClassNameW(control, name, 16);
    return lstrcmpiW(name, L"Edit") == 0;
}

bool HasLineBreak(const std::wstring &text)
{
    return text.find_first_of(L"\r\n") != std::wstring::npos;
}

// The clipboard's text, if it holds any.
std::optional<std::wstring> ClipboardText(HWND owner)
{
    // With no Unicode text on the clipboard, or when the clipboard can't be opened, the result is
    // nullopt and the paste goes to the control unchanged.
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(owner))
        return std::nullopt;
    std::optional<std::wstring> text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto *const chars = static_cast<const wchar_t *>(GlobalLock(data))) {
            // The text is copied while the handle is locked, so it outlives GlobalUnlock and
            // CloseClipboard.
            text = std::wstring(chars);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

} // namespace

void TInputForm::RegisterWindowClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // COLOR_3DFACE + 1 is how a system colour is given as a class brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_3DFACE + 1));
    windowClass.lpszClassName = InputFormClass;
    RegisterClassExW(&windowClass);
}

TInputForm::TInputForm(HWND owner, HINSTANCE instance) : FOwner(owner), FInstance(instance)
{
    // Without an owner, the system DPI is used.
    FDpi = owner ? GetDpiForWindow(owner) : GetDpiForSystem();
    FFont = CreateFormFont(FDpi);
    FScale = FormFontScale(FFont);
    // The design client size is scaled, then grown by the frame for this style and DPI into the
    // window size.
    RECT frame{0, 0, Scale(InputFormClientWidth, FScale), Scale(InputFormClientHeight, FScale)};
    AdjustWindowRectExForDpi(&frame, DialogStyle, FALSE, DialogExStyle, FDpi);
    const std::wstring caption = Utf8ToWide(InputFormCaption);
    // Passing this as the create parameter lets WindowObject store the handle in FHandle at
    // WM_NCCREATE, and WM_CREATE builds the controls before CreateWindowExW returns.
    CreateWindowExW(DialogExStyle, InputFormClass, caption.c_str(), DialogStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    frame.right - frame.left, frame.bottom - frame.top, owner, nullptr, instance, this);
    // FHandle stays null when creation fails, including when WM_CREATE returns -1 after
    // CreateControls threw. The font is deleted here because no destructor runs for a constructor
    // that throws.
    if (!FHandle) {
        DeleteObject(FFont);
        throw EOutOfResources();
    }
    InputForm = this;
}

TInputForm::~TInputForm()
{
    if (InputForm == this)
        InputForm = nullptr;
    // DestroyWindow sends WM_NCDESTROY, which clears FHandle through WindowObject, and the edits
    // remove their subclasses on their own WM_NCDESTROY.
    if (FHandle)
        DestroyWindow(FHandle);
    if (FFont)
        DeleteObject(FFont);
}

void TInputForm::CreateControls()
{
    // Every control starts at zero size; ApplyDpi places them all afterwards.
    const auto make = [this](DWORD exStyle, const wchar_t *windowClass, const std::string &text, DWORD style,
                             int id) {
        const std::wstring wide = Utf8ToWide(text);
        return CreateWindowExW(exStyle, windowClass, wide.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                               FHandle, ControlId(id), FInstance, nullptr);
    };
    // Created in tab order: the edits, then OK and Cancel. Labels take no focus.
    Label1 = make(0, L"STATIC", ComputerNameLabel, SS_LEFT | SS_NOPREFIX, IdLabel1);
    ComputerNameEdit = make(WS_EX_CLIENTEDGE, L"EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL, IdComputerNameEdit);
    Label2 = make(0, L"STATIC", MacAddressLabel, SS_LEFT | SS_NOPREFIX, IdLabel2);
    // IdMacEdit1 + i gives the consecutive ids that HandleMessage checks against
    // IdMacEdit1..IdMacEdit6.
    for (int i = 0; i < OctetFieldCount; ++i) {
        HWND &edit = MacEdits[static_cast<std::size_t>(i)];
        edit =
            make(WS_EX_CLIENTEDGE, L"EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL | ES_LOWERCASE, IdMacEdit1 + i);
        // The control itself holds each octet to OctetFieldMaxLength characters.
        SendMessageW(edit, EM_LIMITTEXT, OctetFieldMaxLength, 0);
        // Typed characters must come one by one as WM_CHAR, where the filter sees them.
        ImmAssociateContextEx(edit, nullptr, 0);
        // The subclass id tells EditProc which filter to apply, and the form comes back to it as
        // the reference data.
        SetWindowSubclass(edit, EditProc, OctetFieldSubclass, reinterpret_cast<DWORD_PTR>(this));
    }
    // Five separators sit between the six octet fields, with ids counting up from IdLabel3.
    for (int i = 0; i < 5; ++i)
        Separators[static_cast<std::size_t>(i)] =
            make(0, L"STATIC", OctetSeparators[i], SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX, IdLabel3 + i);
    // BS_DEFPUSHBUTTON on OK matches FOkIsDefault's starting value of true.
    OkButton = make(0, L"BUTTON", OkButtonCaption, WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK);
    CancelButton = make(0, L"BUTTON", CancelButtonCaption, WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL);

    // No length limit on the name: 0 gives the control's maximum.
    SendMessageW(ComputerNameEdit, EM_LIMITTEXT, 0, 0);
    SetWindowSubclass(ComputerNameEdit, EditProc, NameFieldSubclass, reinterpret_cast<DWORD_PTR>(this));
    // FFont already matches FDpi here, so ApplyDpi only sets the font and places the controls.
    ApplyDpi(FDpi);
}

void TInputForm::ApplyDpi(unsigned dpi)
{
    // The font made with the dialog serves while the DPI stays.
    if (!FFont || dpi != FDpi) {
        // The new font is made before the old one is deleted; the controls keep the old handle
        // until the WM_SETFONT loop below.
        const HFONT made = CreateFormFont(dpi);
        if (FFont)
            DeleteObject(FFont);
        FFont = made;
        FScale = FormFontScale(made);
        FDpi = dpi;
    }
    const HFONT font = FFont;
    const TLayoutScale scale = FScale;
    // Every child gets the font, labels and buttons included; FALSE holds the repaint for the
    // InvalidateRect at the end.
    for (HWND child = GetWindow(FHandle, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    // WM_SETFONT gives an edit the font's own margins, which leave too little room for two digits
    // in a 25-pixel field: one pixel at each side is enough.
    const int margin = Scale(1, scale);
    for (HWND edit : MacEdits)
        SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(margin, margin));

    // Labels are sized after the font is set, because PlaceSizedToText measures their text with
    // that font.
    PlaceSizedToText(Label1, Label1DesignPos, scale, font);
    PlaceSizedToText(Label2, Label2DesignPos, scale, font);
    Place(ComputerNameEdit, ComputerNameEditDesignRect, scale);
    for (std::size_t i = 0; i < MacEdits.size(); ++i)
        Place(MacEdits[i], MacEditDesignRects[i], scale);
    for (std::size_t i = 0; i < Separators.size(); ++i)
        Place(Separators[i], SeparatorDesignRects[i], scale);
    Place(OkButton, OkButtonDesignRect, scale);
    Place(CancelButton, CancelButtonDesignRect, scale);
    // One repaint of the whole dialog after the layout is done.
    InvalidateRect(FHandle, nullptr, TRUE);
}

void TInputForm::SetCaption(const std::string &caption)
{
    SetWindowTextUtf8(FHandle, caption);
}

std::string TInputForm::GetComputerName() const
{
    return WindowTextUtf8(ComputerNameEdit);
}

void TInputForm::SetComputerName(const std::string &name)
{
    // Passed through SingleLineName, as a pasted name with line breaks is, so the field holds one
    // line.
    SetWindowTextUtf8(ComputerNameEdit, SingleLineName(name));
}

TBytes TInputForm::GetMacAddress() const
{
    // Each field's text as it stands; OctetTextsToMac turns the six texts into bytes.
    TOctetTexts octets;
    for (std::size_t i = 0; i < MacEdits.size(); ++i)
        octets[i] = WindowTextUtf8(MacEdits[i]);
    return OctetTextsToMac(octets);
}

void TInputForm::SetMacAddress(const TBytes &mac)
{
    // Each SetWindowTextUtf8 causes EN_CHANGE and so MacEditChange, which moves no focus while the
    // dialog is still hidden.
    const TOctetTexts octets = MacToOctetTexts(mac);
    for (std::size_t i = 0; i < MacEdits.size(); ++i)
        SetWindowTextUtf8(MacEdits[i], octets[i]);
}

void TInputForm::CentreOverOwner()
{
    RECT owner{};
    RECT dialog{};
    // Without an owner, or when either rectangle can't be read, the dialog stays where
    // CW_USEDEFAULT put it.
    if (!FOwner || !GetWindowRect(FOwner, &owner) || !GetWindowRect(FHandle, &dialog))
        return;
    const TPlacement at = CentredDialogPlacement(
        owner.left, owner.top, owner.right - owner.left, owner.bottom - owner.top, dialog.right - dialog.left,
        dialog.bottom - dialog.top, GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN));
    // Only the top-left corner is taken; SWP_NOSIZE keeps the size.
    SetWindowPos(FHandle, nullptr, at.Left, at.Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TInputForm::ShowModal()
{
    // The loop ends as soon as FModalResult is nonzero, so a dialog shown again after a close
    // would otherwise end at once.
    FModalResult = 0;
    FPendingResult = 0;
    CentreOverOwner();
    // Drops a focus remembered during an earlier showing.
    FFocus = nullptr;
    // If DialogKey throws (through TryClose's check), the error is shown and the key counts as
    // taken, so no control receives it.
    const TModalLoop loop{FHandle, FOwner, [this] { return FModalResult != 0; },
                          [this](const MSG &msg) {
                              try {
                                  return DialogKey(msg);
                              } catch (const std::exception &error) {
                                  ShowError(error);
                                  return true;
                              }
                          },
                          [this] { UpdateDefaultButton(); }};
    // Once the dialog is shown, the name field takes the focus with its text selected, and the
    // buttons' default style is brought in line.
    const bool ended = RunModalLoop(loop, [this] {
        FocusControl(ComputerNameEdit);
        UpdateDefaultButton();
    });
    // A loop ended by WM_QUIT or a queue failure without a close counts as Cancel.
    if (!ended && FModalResult == 0)
        FModalResult = IDCANCEL;
    return FModalResult == IDOK;
}

bool TInputForm::DialogKey(const MSG &msg)
{
    // Only key-downs for the dialog or one of its controls are handled; keys for other windows
    // pass on.
    if (msg.message != WM_KEYDOWN || (msg.hwnd != FHandle && !IsChild(FHandle, msg.hwnd)))
        return false;
    switch (msg.wParam) {
    case VK_RETURN:
        // Enter presses OK, or Cancel while Cancel has the focus; it never types into a field.
        TryClose(GetFocus() == CancelButton ? IDCANCEL : IDOK);
        return true;
    case VK_ESCAPE:
        // Escape neither closes the dialog nor presses a button.
        return true;
    case VK_TAB: {
        // Ctrl+Tab and Alt+Tab pass on untouched.
        if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0)
            return false;
        const HWND focus = GetFocus();
        // When the focus is outside the dialog, the search starts from nothing; FocusControl then
        // selects an edit's text.
        const HWND next =
            GetNextDlgTabItem(FHandle, IsChild(FHandle, focus) ? focus : nullptr, GetKeyState(VK_SHIFT) < 0);
        if (next)
            FocusControl(next);
        return true;
    }
    default:
        return false;
    }
}

void TInputForm::UpdateDefaultButton()
{
    // The focused button is the one Enter presses, and it shows so; otherwise OK.
    const bool okIsDefault = GetFocus() != CancelButton;
    // BM_SETSTYLE is sent only on a change, because this runs after every message of the loop.
    if (okIsDefault == FOkIsDefault)
        return;
    FOkIsDefault = okIsDefault;
    // DM_GETDEFID in HandleMessage reports the same choice as these styles.
    SendMessageW(OkButton, BM_SETSTYLE, okIsDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    SendMessageW(CancelButton, BM_SETSTYLE, okIsDefault ? BS_PUSHBUTTON : BS_DEFPUSHBUTTON, TRUE);
}

void TInputForm::TryClose(int result)
{
    // FPendingResult carries the attempted result into FormCloseQuery, whose only parameter is
    // CanClose, and is reset to 0 afterwards.
    FPendingResult = result;
    bool CanClose = true;
    FormCloseQuery(CanClose);
    // When refused, FModalResult stays 0 and the loop keeps running.
    if (CanClose)
        FModalResult = result;
    FPendingResult = 0;
}

void TInputForm::FormCloseQuery(bool &CanClose)
{
    // The octets are checked as raw text, so a refusal can name the field at fault.
    TOctetTexts octets;
    for (std::size_t i = 0; i < MacEdits.size(); ++i)
        octets[i] = WindowTextUtf8(MacEdits[i]);
    // The check is told whether this is an OK; a refusal carries a message and a field.
    const std::optional<TEntryRefusal> refusal =
        CheckEntry(FPendingResult == IDOK, WindowTextUtf8(ComputerNameEdit), octets);
    if (!refusal)
        return;
    const std::wstring text = Utf8ToWide(refusal->Message);
    const std::wstring caption = Utf8ToWide(InputErrorCaption);
    // The box is modal to the dialog; after it closes, the refused field takes the focus with its
    // text selected.
    MessageBoxW(FHandle, text.c_str(), caption.c_str(), MB_OK);
    FocusControl(FieldHandle(static_cast<int>(refusal->Field)));
    CanClose = false;
}

// ComputerName maps to the name edit; any other field counts from MacEdit1, and at() throws
// std::out_of_range for one outside the six.
HWND TInputForm::FieldHandle(int field) const
{
    if (field == static_cast<int>(TEntryField::ComputerName))
        return ComputerNameEdit;
    return MacEdits.at(static_cast<std::size_t>(field - static_cast<int>(TEntryField::MacEdit1)));
}

bool TInputForm::MacEditKeyPress(wchar_t Key) const
{
    // A surrogate half is no hex digit: characters outside the BMP are dropped like any other.
    return OctetKeyPasses(static_cast<char32_t>(Key));
}

bool TInputForm::MacEditTakesInput(HWND Sender)
{
    DWORD start = 0;
    DWORD end = 0;
    // EM_GETSEL writes the selection's start and end; an empty selection counts as 0. For a field
    // holding "0a" with both characters selected, OctetFieldTakesInput gets length 2 and selection
    // 2.
    SendMessageW(Sender, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const int length = GetWindowTextLengthW(Sender);
    // A negative length from GetWindowTextLengthW counts as 0.
    return OctetFieldTakesInput(static_cast<std::size_t>(length < 0 ? 0 : length),
                                end > start ? end - start : 0);
}

void TInputForm::MacEditChange(HWND Sender)
{
    const int length = GetWindowTextLengthW(Sender);
    // The caller fills the fields before showing the dialog; that must not move the focus.
    if (!OctetAutoAdvances(IsWindowVisible(FHandle) != FALSE,
                           static_cast<std::size_t>(length < 0 ? 0 : length)))
        return;
    // The next tab stop after a full field; after the sixth octet that is OK, since the separators
    // and labels have no WS_TABSTOP.
    if (const HWND next = GetNextDlgTabItem(FHandle, Sender, FALSE))
        FocusControl(next);
}

void TInputForm::FocusControl(HWND control)
{
    // Reached by keyboard or by the program, an edit field has its text selected so typing replaces it.
    SetFocus(control);
    // Only edits get EM_SETSEL; 0 to -1 selects all of the text.
    if (IsEdit(control))
        SendMessageW(control, EM_SETSEL, 0, -1);
}

void TInputForm::RememberFocus()
{
    const HWND focus = GetFocus();
    // Only a control of the dialog is kept; a focus elsewhere leaves FFocus as it was.
    if (focus && IsChild(FHandle, focus))
        FFocus = focus;
}

void TInputForm::ShowError(const std::exception &error)
{
    // The focus is remembered before the box takes it, so the next activation can give it back.
    RememberFocus();
    const std::wstring text = Utf8ToWide(AppendPeriod(ErrorMessage(error)));
    const std::wstring caption = Utf8ToWide(ApplicationTitle);
    // MB_APPLMODAL keeps the dialog from taking input while the box is up.
    MessageBoxW(FHandle, text.c_str(), caption.c_str(), MB_ICONERROR | MB_OK | MB_APPLMODAL);
}

LRESULT TInputForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // Runs inside the constructor's CreateWindowExW; if CreateControls throws, WindowProc returns
    // -1 and creation fails.
    case WM_CREATE:
        CreateControls();
        return 0;
    case WM_CLOSE:
        // The close box and the system's close command: Cancel.
        TryClose(IDCANCEL);
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        // Clicks on OK and Cancel, by mouse or by keyboard on the button.
        if ((id == IDOK || id == IDCANCEL) && code == BN_CLICKED) {
            TryClose(id);
            return 0;
        }
        // EN_CHANGE from the octet edits, whose ids run from IdMacEdit1 to IdMacEdit6 as
        // CreateControls assigns them.
        if (id >= IdMacEdit1 && id <= IdMacEdit6 && code == EN_CHANGE) {
            MacEditChange(reinterpret_cast<HWND>(lParam));
            return 0;
        }
        break;
    }
    case DM_GETDEFID:
        // IsDialogMessageW asks for the default id, and the answer follows FOkIsDefault.
        return MAKELRESULT(FOkIsDefault ? IDOK : IDCANCEL, DC_HASDEFID);
    case WM_ACTIVATE:
        // Activated again (Alt+Tab, a click on the title bar), the field that had the focus takes
        // it back, caret and selection as they were; a box of ours has disabled the dialog first.
        if (LOWORD(wParam) == WA_INACTIVE) {
            // A deactivation while the dialog is disabled is skipped, so the focus ShowError
            // remembered before its box stays.
            if (IsWindowEnabled(FHandle))
                RememberFocus();
        } else if (!HIWORD(wParam) && FFocus && IsWindow(FFocus) && IsWindowEnabled(FFocus)) {
            SetFocus(FFocus);
            // Returning 0 keeps DefWindowProcW from setting the focus itself.
            return 0;
        }
        break;
    case WM_DPICHANGED: {
        // The new DPI is in HIWORD(wParam); font and layout change before the window takes the
        // suggested rectangle.
        ApplyDpi(HIWORD(wParam));
        MoveToSuggestedRect(FHandle, lParam);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(FHandle, message, wParam, lParam);
}

LRESULT CALLBACK TInputForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *const self = WindowObject(window, message, lParam, &TInputForm::FHandle);
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    // A handler's error is shown in a box. The result is -1 for WM_CREATE, which fails
    // CreateWindowExW and makes the constructor throw, and 0 for any other message.
    return ReportingErrors([&] { return self->HandleMessage(message, wParam, lParam); },
                           [self](const std::exception &error) { self->ShowError(error); },
                           message == WM_CREATE ? -1 : 0);
}

LRESULT CALLBACK TInputForm::EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR self)
{
    // The form given to SetWindowSubclass; id tells an octet field from the name field.
    auto *const form = reinterpret_cast<TInputForm *>(self);
    switch (message) {
    case WM_CHAR:
        // An octet field drops characters that MacEditKeyPress refuses; returning 0 keeps them
        // from the edit.
        if (id == OctetFieldSubclass && !form->MacEditKeyPress(static_cast<wchar_t>(wParam)))
            return 0;
        // Wine's edit reports a change for a key its limit refuses; such a key never reaches it.
        if (id == OctetFieldSubclass && wParam != BackspaceCharacter && !MacEditTakesInput(window))
            return 0;
        // The name holds one line: a line break entering it becomes a blank.
        if (id == NameFieldSubclass && (wParam == L'\r' || wParam == L'\n'))
            return DefSubclassProc(window, WM_CHAR, L' ', lParam);
        break;
    case WM_PASTE:
        // A paste into an octet field goes on only when the field would take input as it stands.
        if (id == OctetFieldSubclass && !MacEditTakesInput(window))
            return 0;
        if (id == NameFieldSubclass) {
            // The control would keep only the first line of a pasted text.
            const std::optional<std::wstring> text = ClipboardText(window);
            // A paste with no line break, or with no text on the clipboard, goes to the control as
            // usual.
            if (text && HasLineBreak(*text)) {
                // Flattened the same way as in SetComputerName; EM_REPLACESEL with TRUE lets the
                // paste be undone.
                const std::wstring flat = Utf8ToWide(SingleLineName(WideToUtf8(*text)));
                SendMessageW(window, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(flat.c_str()));
                return 0;
            }
        }
        break;
    case WM_NCDESTROY:
        // The subclass comes off as the edit goes, before DefSubclassProc passes WM_NCDESTROY on.
        RemoveWindowSubclass(window, EditProc, id);
        break;
    default:
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}
