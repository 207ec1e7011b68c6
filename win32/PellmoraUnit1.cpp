/*
 * Builds and runs the main window: RegisterWindowClass must run before the constructor, which
 * creates the window while WM_CREATE builds the buttons, list box, UDP client, menu bar and font,
 * then sizes the client area at the window's DPI. Buttons and menu items reach Execute through
 * WM_COMMAND; Execute skips disabled commands and runs each action through Guarded, which turns
 * any exception into an error box. FEnabled, FModified and FStamp are shared by the actions: the
 * first call to Show loads the list, edits set FModified, and WM_CLOSE saves only a modified list,
 * using the stamp to notice another writer.
 */
#include "win32/PellmoraUnit1.h"

#include "core/Errors.h"
#include "rules/CommandStates.h"
#include "rules/ErrorText.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "win32/ControlIds.h"
#include "win32/InputFormUnit.h"
#include "win32/Layout.h"
#include "win32/Resources.h"
#include "win32/WideText.h"
#include "win32/WindowFont.h"
#include "win32/WindowObject.h"
#include "wol/WakeOnLan.h"

// Points at the form from the start of its constructor until its destruction, or until window
// creation fails.
TForm1 *Form1 = nullptr;

namespace {

// Used both to create the window and to turn the wanted client size into a frame size, so the two
// calculations agree.
constexpr DWORD MainWindowStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD MainWindowExStyle = 0;

// For a child window, CreateWindowExW takes the control ID in its HMENU parameter.
HMENU ControlId(int id)
{
    return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
}

// Passes an integer resource ID where a name is expected, as MAKEINTRESOURCEW does.
LPCWSTR ResourceId(int id)
{
    return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(id));
}

// The command's position in FEnabled.
int Index(TCommand command)
{
    return static_cast<int>(command);
}

// The menu item bound to a command; 0 for the commands that have none.
UINT MenuItemId(TCommand command)
{
    // SaveSetting and LoadSetting run from no menu item, so they fall through to 0.
    switch (command) {
    case TCommand::ApplicationClose:
        return IdN2;
    case TCommand::ListAdd:
        return IdN5;
    case TCommand::ListEdit:
        return IdN6;
    case TCommand::ListDelete:
        return IdN7;
    case TCommand::WakeOnLan:
        return IdWakeOnLan1;
    case TCommand::SaveSetting:
    case TCommand::LoadSetting:
        break;
    }
    return 0;
}

// The button bound to a command (its index in ButtonTexts); -1 for none.
int ButtonIndex(TCommand command)
{
    // Linear search. A match at index i pairs with ButtonIds[i] and with Button1..Button4 in the
    // same order.
    for (std::size_t i = 0; i < std::size(ButtonTexts); ++i) {
        if (ButtonTexts[i].Command == command)
            return static_cast<int>(i);
    }
    return -1;
}

// Kept in the order of ButtonTexts, so ButtonIndex's result indexes it directly.
constexpr int ButtonIds[] = {IdButton1, IdButton2, IdButton3, IdButton4};

} // namespace

void TForm1::RegisterWindowClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    // The icon is loaded twice, at the system's large and small icon sizes, so neither is scaled
    // from the other.
    windowClass.hIcon = static_cast<HICON>(LoadImageW(instance, ResourceId(IDI_PELLMORA), IMAGE_ICON,
                                                      GetSystemMetrics(SM_CXICON),
                                                      GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, ResourceId(IDI_PELLMORA), IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // By the Win32 convention, a system colour index plus one stands for that colour's brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = MainWindowClass;
    RegisterClassExW(&windowClass);
}

TForm1::TForm1(HINSTANCE instance, const UdpClientFactory &makeUdpClient, SettingsPathProvider settingsPath)
    : FInstance(instance), FSettingsPath(std::move(settingsPath))
{
    Form1 = this;
    // Every command starts enabled; UpdateActionStates narrows the three that depend on the list
    // once it is loaded.
    FEnabled.fill(true);
    // The factory is needed only inside CreateWindowExW, where WM_CREATE calls it; it is cleared
    // right after so no reference outlives the constructor.
    FMakeUdpClient = &makeUdpClient;
    // Before the window exists only the system DPI is known, so this first size is an estimate
    // that is corrected below.
    FDpi = GetDpiForSystem();
    RECT frame{0, 0, ScaleToDpi(MainClientWidth, FDpi), ScaleToDpi(MainClientHeight, FDpi)};
    AdjustWindowRectExForDpi(&frame, MainWindowStyle, TRUE, MainWindowExStyle, FDpi);
    const std::wstring title = Utf8ToWide(ApplicationTitle);
    // No position is stored: the system chooses where the window comes up.
    CreateWindowExW(MainWindowExStyle, MainWindowClass, title.c_str(), MainWindowStyle, CW_USEDEFAULT,
                    CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                    instance, this);
    FMakeUdpClient = nullptr;
    // A null handle means creation failed, either because WM_CREATE returned -1 or because the
    // system refused. Partial state is undone, then the stored exception is rethrown, or
    // EOutOfResources if there is none.
    if (!FHandle) {
        Form1 = nullptr;
        ListBox1.reset();
        IdUDPClient1.reset();
        if (FFont)
            DeleteObject(FFont);
        if (FCreateError)
            std::rethrow_exception(FCreateError);
        throw EOutOfResources();
    }

    // The layout's client size at the window's own DPI; a menu bar that wraps takes its room too.
    ApplyDpi(GetDpiForWindow(FHandle));
    const int width = ScaleToDpi(MainClientWidth, FDpi);
    const int height = ScaleToDpi(MainClientHeight, FDpi);
    frame = {0, 0, width, height};
    AdjustWindowRectExForDpi(&frame, MainWindowStyle, TRUE, MainWindowExStyle, FDpi);
    SetWindowPos(FHandle, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    GetClientRect(FHandle, &client);
    // A menu bar that wraps onto two lines shortens the client area, so the window grows by the
    // shortfall. For example, a wanted height of 300 with an actual 280 adds 20 to the frame.
    if (client.right != width || client.bottom != height)
        SetWindowPos(FHandle, nullptr, 0, 0, frame.right - frame.left + width - client.right,
                     frame.bottom - frame.top + height - client.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// DestroyWindow runs WM_DESTROY while the members still exist; the controls' owners and the font
// are released only afterwards.
TForm1::~TForm1()
{
    if (FHandle)
        DestroyWindow(FHandle);
    ListBox1.reset();
    IdUDPClient1.reset();
    if (FFont)
        DeleteObject(FFont);
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::CreateControls()
{
    // Buttons are created at zero size; Anchor places them once all controls exist. A failure
    // throws inside WM_CREATE's try, which stores the exception.
    const auto makeButton = [this](int index) {
        const std::wstring caption = Utf8ToWide(CommandText(ButtonTexts[index].Command).Caption);
        const HWND button =
            CreateWindowExW(0, L"BUTTON", caption.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                            0, 0, 0, 0, FHandle, ControlId(ButtonIds[index]), FInstance, nullptr);
        if (!button)
            throw EOutOfResources();
        return button;
    };
    // Creation order is tab order: Button1, the list, Button2..Button4.
    Button1 = makeButton(0);
    ListBox1 = std::make_unique<TComputerListBox>(FHandle, IdListBox1, FInstance);
    Button2 = makeButton(1);
    Button3 = makeButton(2);
    Button4 = makeButton(3);
    // The list box's own errors reach the same error box as the form's.
    ListBox1->SetHandlers([this] { ListBox1Click(); },
                          [this](const std::exception &error) { HandleException(error); });
}

// Adds one popup per MenuTexts entry; each item's identifier comes from MenuItemId, which
// WM_COMMAND matches against.
void TForm1::CreateMenuBar()
{
    MainMenu1 = CreateMenu();
    for (const TMenuText &menu : MenuTexts) {
        const HMENU popup = CreatePopupMenu();
        for (int i = 0; i < menu.ItemCount; ++i) {
            const TCommand command = menu.Items[i].Command;
            const std::wstring caption = Utf8ToWide(CommandText(command).Caption);
            AppendMenuW(popup, MF_STRING, MenuItemId(command), caption.c_str());
        }
        const std::wstring caption = Utf8ToWide(menu.Caption);
        AppendMenuW(MainMenu1, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), caption.c_str());
    }
    SetMenu(FHandle, MainMenu1);
}

// The new font is given to every child before the old one is deleted, so no control is left
// holding a deleted font; the layout then follows the new DPI.
void TForm1::ApplyDpi(unsigned dpi)
{
    FDpi = dpi;
    const HFONT font = CreateFormFont(dpi);
    for (HWND child = GetWindow(FHandle, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (FFont)
        DeleteObject(FFont);
    FFont = font;
    Anchor();
}

void TForm1::Anchor()
{
    // WM_SIZE can arrive during creation before the controls exist.
    if (!ListBox1)
        return;
    RECT client{};
    GetClientRect(FHandle, &client);
    // Positions come from the current client size and DPI; layout.Buttons[i] belongs to the button
    // at the same index below.
    const TMainLayout layout = MainWindowLayout(client.right, client.bottom, FDpi);
    const auto place = [](HWND control, const TRect &rect) {
        SetWindowPos(control, nullptr, rect.Left, rect.Top, rect.Width, rect.Height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    };
    place(ListBox1->Handle(), layout.ListBox);
    const HWND buttons[] = {Button1, Button2, Button3, Button4};
    for (std::size_t i = 0; i < std::size(buttons); ++i)
        place(buttons[i], layout.Buttons[i]);
}

// Returns true only when the handler did not throw, so a caller can tell success apart from an
// error that was already shown. It is noexcept, so nothing leaves through a window procedure.
template <typename Handler> bool TForm1::Guarded(Handler &&handler) noexcept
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

// If building the text throws, for example during conversion, an error box with an empty text is
// still shown.
void TForm1::HandleException(const std::exception &error)
{
    try {
        const std::wstring text = Utf8ToWide(AppendPeriod(ErrorMessage(error)));
        const std::wstring caption = Utf8ToWide(ApplicationTitle);
        MessageBoxW(FHandle, text.c_str(), caption.c_str(), MB_ICONERROR | MB_OK | MB_APPLMODAL);
    } catch (...) {
        MessageBoxW(FHandle, L"", L"Pellmora", MB_ICONERROR | MB_OK | MB_APPLMODAL);
    }
}

// FormShow, which loads the settings, runs only on the first call. A failed load is reported, but
// the window is still shown.
void TForm1::Show(int showCommand)
{
    if (!FShown) {
        FShown = true;
        Guarded([this] { FormShow(); });
    }
    ShowWindow(FHandle, showCommand);
    UpdateWindow(FHandle);
    FocusFirstTabStop();
}

// Gives the focus to the first enabled, visible control in tab order; if none qualifies, the focus
// is left unchanged. ListBox1 must already exist.
void TForm1::FocusFirstTabStop()
{
    // Button1 first: it holds the focus only while it is enabled, as after a failed load.
    const HWND order[] = {Button1, ListBox1->Handle(), Button2, Button3, Button4};
    for (const HWND control : order) {
        if (IsWindowEnabled(control) && IsWindowVisible(control)) {
            SetFocus(control);
            return;
        }
    }
}

void TForm1::SetCommandEnabled(TCommand command, bool enabled)
{
    // FEnabled is the state that Execute checks; the button and the menu item only mirror it.
    FEnabled[static_cast<std::size_t>(Index(command))] = enabled;
    if (const int button = ButtonIndex(command); button >= 0) {
        const HWND buttons[] = {Button1, Button2, Button3, Button4};
        const HWND control = buttons[button];
        const bool hadFocus = GetFocus() == control;
        EnableWindow(control, enabled);
        // A disabled control loses the focus; the next one in tab order takes it.
        if (hadFocus && !enabled)
            SetFocus(GetNextDlgTabItem(FHandle, control, FALSE));
    }
    // MainMenu1 is null until CreateMenuBar has run.
    if (const UINT item = MenuItemId(command); item != 0 && MainMenu1)
        EnableMenuItem(MainMenu1, item, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void TForm1::Execute(TCommand command)
{
    // A disabled command runs from none of its controls.
    if (!FEnabled[static_cast<std::size_t>(Index(command))])
        return;
    switch (command) {
    case TCommand::ApplicationClose:
        Guarded([this] { ApplicationCloseActionExecute(); });
        break;
    case TCommand::WakeOnLan:
        Guarded([this] { WakeOnLanActionExecute(); });
        break;
    case TCommand::ListAdd:
        Guarded([this] { ListAddActionExecute(); });
        break;
    case TCommand::ListDelete:
        Guarded([this] { ListDeleteActionExecute(); });
        break;
    case TCommand::ListEdit:
        Guarded([this] { ListEditActionExecute(); });
        break;
    case TCommand::SaveSetting:
        Guarded([this] { SaveSettingActionExecute(); });
        break;
    case TCommand::LoadSetting:
        Guarded([this] { LoadSettingActionExecute(); });
        break;
    }
}

void TForm1::FormShow()
{
    // Loads first, because the command states depend on the loaded rows.
    LoadSettingActionExecute();
    UpdateActionStates();
}

bool TForm1::FormClose()
{
    // Returns whether the window may close. An unmodified list closes without touching the file.
    if (!FModified)
        return true;
    // Read once, so that both save attempts target the same file.
    const std::filesystem::path path = FSettingsPath();
    try {
        FStamp = SaveComputers(*ListBox1, path, FStamp);
    } catch (const ESettingsChanged &changed) {
        // Another program wrote the file since we read it: only the user may drop its change.
        const std::wstring text = Utf8ToWide(changed.what());
        const std::wstring caption = Utf8ToWide(ApplicationTitle);
        if (MessageBoxW(FHandle, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) !=
            IDYES)
            return false;
        // Runs only on Yes; No returns false and keeps the window and the unsaved list. Any other
        // error propagates to the Guarded call in WM_CLOSE, which shows it and keeps the window
        // open.
        FStamp = SaveComputers(*ListBox1, path, FStamp, TSaveMode::Overwrite);
    }
    FModified = false;
    return true;
}

void TForm1::LoadSettingActionExecute()
{
    // The stamp lets a later save detect that the file was changed in between.
    FStamp = LoadComputers(*ListBox1, FSettingsPath());
    FModified = false;
}

void TForm1::SaveSettingActionExecute()
{
    FStamp = SaveComputers(*ListBox1, FSettingsPath(), FStamp);
    FModified = false;
}

void TForm1::SetInstanceKey(std::uint64_t key)
{
    // FKeyed records whether the property was actually set, so WM_DESTROY removes only what
    // exists.
    FKeyed =
        SetPropW(FHandle, InstanceKeyProperty, reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(key)));
}

void TForm1::UpdateActionStates()
{
    // Only these three commands depend on the list's rows and selection; the others keep their
    // state.
    const TCommandStates states = CommandStatesFor(*ListBox1);
    SetCommandEnabled(TCommand::WakeOnLan, states.WakeOnLan);
    SetCommandEnabled(TCommand::ListDelete, states.ListDelete);
    SetCommandEnabled(TCommand::ListEdit, states.ListEdit);
}

void TForm1::ListBox1Click()
{
    UpdateActionStates();
}

void TForm1::ListDeleteActionExecute()
{
    // Deletes from the last row to the first so that earlier indexes stay valid. For selected rows
    // 1 and 3, row 3 goes first, whereas deleting row 1 first would shift the old row 3 to index
    // 2.
    for (int i = ListBox1->Count() - 1; i >= 0; --i) {
        if (ListBox1->Selected(i))
            ListBox1->DeleteRow(i);
    }
    FModified = true;
    UpdateActionStates();
}

void TForm1::ApplicationCloseActionExecute()
{
    // Exactly as the close box: the close runs once this command has returned.
    PostMessageW(FHandle, WM_CLOSE, 0, 0);
}

void TForm1::WakeOnLanActionExecute()
{
    // Wakes the selected rows through the UDP client that WM_CREATE made.
    WakeSelectedComputers(*ListBox1, *IdUDPClient1);
}

void TForm1::ListAddActionExecute()
{
    {
        // Made for this one use and destroyed on every path, also when a step throws.
        TInputForm dialog(FHandle, FInstance);
        dialog.SetCaption(AddDialogCaption);
        // On Cancel the list and FModified stay as they were.
        if (dialog.ShowModal() == IDOK) {
            auto info = std::make_unique<TComputerInfo>();
            info->ComputerName = dialog.GetComputerName();
            info->MacAddress = dialog.GetMacAddress();
            ListBox1->Append(dialog.GetComputerName(), std::move(info));
            FModified = true;
        }
    }
    UpdateActionStates();
}

void TForm1::ListEditActionExecute()
{
    // The row is chosen before the dialog opens, so the edit applies to the row that was selected
    // when the command started.
    const int row = FirstSelectedRow(*ListBox1);
    {
        // Made for this one use and destroyed on every path, also when a step throws.
        TInputForm dialog(FHandle, FInstance);
        dialog.SetCaption(EditDialogCaption);
        // With no row selected this throws the list's index error before anything changed.
        TComputerInfo *const info = ListBox1->Record(row);
        dialog.SetComputerName(info->ComputerName);
        dialog.SetMacAddress(info->MacAddress);
        if (dialog.ShowModal() == IDOK) {
            ListBox1->SetRowText(row, dialog.GetComputerName());
            info->ComputerName = dialog.GetComputerName();
            info->MacAddress = dialog.GetMacAddress();
            // Selects the edited row again, so the commands that depend on the selection stay
            // available.
            ListBox1->SelectRow(row);
        }
        FModified = true;
    }
    UpdateActionStates();
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        // Order matters: the controls must exist before ApplyDpi sends them the font. Any throw is
        // stored, and returning -1 cancels creation so the constructor can rethrow it.
        try {
            CreateControls();
            IdUDPClient1 = (*FMakeUdpClient)();
            CreateMenuBar();
            ApplyDpi(GetDpiForWindow(FHandle));
        } catch (...) {
            FCreateError = std::current_exception();
            return -1;
        }
        return 0;
    case WM_SIZE:
        Anchor();
        return 0;
    case WM_DPICHANGED: {
        // The new DPI is in HIWORD(wParam), and lParam points to the frame that the system
        // suggests for it; that frame is adopted as given.
        ApplyDpi(HIWORD(wParam));
        const auto *const suggested = reinterpret_cast<const RECT *>(lParam);
        SetWindowPos(FHandle, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        // A menu item sends a code of 0 with no control handle; an accelerator's code 1 matches
        // neither test below, so it runs nothing.
        const bool fromMenu = lParam == 0 && code == 0;
        const bool clicked = lParam != 0 && code == BN_CLICKED;
        if (id == IdListBox1 && code == LBN_SELCHANGE) {
            // Only the user's changes notify: the program's own run UpdateActionStates themselves.
            Guarded([this] { ListBox1Click(); });
            return 0;
        }
        // Each command with its button and menu item. ApplicationClose has no button, so its 0 is
        // skipped. For example, a click on IdButton3 runs ListEdit.
        const struct
        {
            int Button;
            UINT Menu;
            TCommand Command;
        } bindings[] = {{IdButton1, IdWakeOnLan1, TCommand::WakeOnLan},
                        {IdButton2, IdN5, TCommand::ListAdd},
                        {IdButton3, IdN6, TCommand::ListEdit},
                        {IdButton4, IdN7, TCommand::ListDelete},
                        {0, IdN2, TCommand::ApplicationClose}};
        for (const auto &binding : bindings) {
            if ((clicked && binding.Button != 0 && id == binding.Button) ||
                (fromMenu && static_cast<UINT>(id) == binding.Menu)) {
                Execute(binding.Command);
                return 0;
            }
        }
        break;
    }
    case WM_CLOSE:
        // Every way of closing comes here; a failed save keeps the window open.
        {
            bool close = false;
            // Closes only when FormClose returned without throwing and allowed the close.
            if (Guarded([this, &close] { close = FormClose(); }) && close)
                DestroyWindow(FHandle);
            return 0;
        }
    case WM_DESTROY:
        // Removes the instance property only if SetInstanceKey set it, then ends the message loop.
        if (FKeyed)
            RemovePropW(FHandle, InstanceKeyProperty);
        FKeyed = false;
        PostQuitMessage(0);
        return 0;
    case WM_ACTIVATE:
        // While a modal dialog or box has disabled the window, the focus is theirs.
        if (!IsWindowEnabled(FHandle))
            break;
        // On deactivation the focused child is remembered; on activation it gets the focus back if
        // it still exists and is enabled, otherwise the first tab stop does. A nonzero HIWORD
        // means minimised, so nothing is focused then.
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            if (focus && IsChild(FHandle, focus))
                FFocus = focus;
        } else if (!HIWORD(wParam)) {
            if (FFocus && IsWindow(FFocus) && IsWindowEnabled(FFocus))
                SetFocus(FFocus);
            else
                FocusFirstTabStop();
        }
        return 0;
    case WM_SETFOCUS:
        if (!IsWindowEnabled(FHandle))
            break;
        // Passes the focus on to a child. The ListBox1 check covers focus that arrives before the
        // controls exist, since FocusFirstTabStop dereferences the list box.
        if (FFocus && IsWindow(FFocus) && IsWindowEnabled(FFocus))
            SetFocus(FFocus);
        else if (ListBox1)
            FocusFirstTabStop();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(FHandle, message, wParam, lParam);
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Maps the handle to its form. Messages that arrive before the form is attached get default
    // handling.
    auto *const self = WindowObject(window, message, lParam, &TForm1::FHandle);
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_DESTROY && self->FCreateError)
        return 0; // creation failed: no quit message for a loop that never runs
    // No exception reaches the system; after the error box the message returns 0.
    try {
        return self->HandleMessage(message, wParam, lParam);
    } catch (const std::exception &error) {
        self->HandleException(error);
    } catch (...) {
        self->HandleException(Exception(UnknownErrorMessage));
    }
    return 0;
}
