#include "win32/mainwindow/PellmoraUnit1.h"

#include "core/Errors.h"
#include "rules/ErrorText.h"
#include "rules/Layout.h"
#include "win32/common/ControlIds.h"
#include "win32/common/Resources.h"
#include "win32/common/WideText.h"
#include "win32/common/WindowFont.h"
#include "win32/common/WindowObject.h"
#include "win32/dialog/InputFormUnit.h"

#include <algorithm>
#include <iterator>

TForm1 *Form1 = nullptr;

namespace {

// Clipping the children keeps the window's background from painting over its buttons on a resize.
constexpr DWORD MainWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD MainWindowExStyle = 0;

HMENU ControlId(int id)
{
    return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
}

LPCWSTR ResourceId(int id)
{
    return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(id));
}

} // namespace

void TForm1::RegisterWindowClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = static_cast<HICON>(LoadImageW(instance, ResourceId(IDI_PELLMORA), IMAGE_ICON,
                                                      GetSystemMetrics(SM_CXICON),
                                                      GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, ResourceId(IDI_PELLMORA), IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = MainWindowClass;
    RegisterClassExW(&windowClass);
}

TForm1::TForm1(HINSTANCE instance, const UdpClientFactory &makeUdpClient, SettingsPathProvider settingsPath)
    : FInstance(instance), FSettingsPath(std::move(settingsPath))
{
    // The menu bar comes with the window, so the window is made at its size once, without the
    // frame change and the layout again that a menu set afterwards costs.
    CreateMenuBar();
    Form1 = this;
    FMakeUdpClient = &makeUdpClient;
    FDpi = GetDpiForSystem();
    FFont = CreateFormFont(FDpi);
    FScale = FormFontScale(FFont);
    RECT frame{0, 0, Scale(MainClientWidth, FScale), Scale(MainClientHeight, FScale)};
    AdjustWindowRectExForDpi(&frame, MainWindowStyle, TRUE, MainWindowExStyle, FDpi);
    const std::wstring title = Utf8ToWide(ApplicationTitle);
    // No position is stored: the system chooses where the window comes up.
    CreateWindowExW(MainWindowExStyle, MainWindowClass, title.c_str(), MainWindowStyle, CW_USEDEFAULT,
                    CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr, MainMenu1,
                    instance, this);
    FMakeUdpClient = nullptr;
    if (!FHandle) {
        // A window that failed its WM_CREATE took its menu with it.
        if (IsMenu(MainMenu1))
            DestroyMenu(MainMenu1);
        MainMenu1 = nullptr;
        Form1 = nullptr;
        FCommands.reset();
        ListBox1.reset();
        IdUDPClient1.reset();
        if (FFont)
            DeleteObject(FFont);
        if (FCreateError)
            std::rethrow_exception(FCreateError);
        throw EOutOfResources();
    }

    // The layout's client size at the window's own DPI; a menu bar that wraps takes its room too.
    // WM_CREATE set the fonts and the layout for the DPI the window has; each step below that would
    // change nothing is left out, as under Wine each costs calls to the wineserver before the window
    // shows.
    if (const unsigned dpi = GetDpiForWindow(FHandle); dpi != FDpi)
        ApplyDpi(dpi);
    const int width = Scale(MainClientWidth, FScale);
    const int height = Scale(MainClientHeight, FScale);
    RECT client{};
    GetClientRect(FHandle, &client);
    if (client.right == width && client.bottom == height)
        return;
    frame = {0, 0, width, height};
    AdjustWindowRectExForDpi(&frame, MainWindowStyle, TRUE, MainWindowExStyle, FDpi);
    RECT window{};
    GetWindowRect(FHandle, &window);
    if (window.right - window.left != frame.right - frame.left ||
        window.bottom - window.top != frame.bottom - frame.top) {
        SetWindowPos(FHandle, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        GetClientRect(FHandle, &client);
    }
    if (client.right != width || client.bottom != height)
        SetWindowPos(FHandle, nullptr, 0, 0, frame.right - frame.left + width - client.right,
                     frame.bottom - frame.top + height - client.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TForm1::~TForm1()
{
    if (FHandle)
        DestroyWindow(FHandle);
    FCommands.reset();
    ListBox1.reset();
    IdUDPClient1.reset();
    if (FFont)
        DeleteObject(FFont);
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::CreateControls()
{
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
    ListBox1->SetHandlers([this] { ListBox1Click(); },
                          [this](const std::exception &error) { HandleException(error); });
}

void TForm1::CreateMenuBar()
{
    MainMenu1 = CreateMenu();
    if (!MainMenu1)
        throw EOutOfResources();
    try {
        for (const TMenuText &menu : MenuTexts) {
            const HMENU popup = CreatePopupMenu();
            for (int i = 0; i < menu.ItemCount; ++i) {
                const TCommand command = menu.Items[i].Command;
                const std::wstring caption = Utf8ToWide(CommandText(command).Caption);
                AppendMenuW(popup, MF_STRING, static_cast<UINT_PTR>(MenuItemId(command)), caption.c_str());
            }
            const std::wstring caption = Utf8ToWide(menu.Caption);
            AppendMenuW(MainMenu1, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), caption.c_str());
        }
    } catch (...) {
        DestroyMenu(MainMenu1);
        MainMenu1 = nullptr;
        throw;
    }
}

void TForm1::ApplyDpi(unsigned dpi)
{
    // The font made for the window's creation serves while the DPI stays.
    if (!FFont || dpi != FDpi) {
        const HFONT font = CreateFormFont(dpi);
        if (FFont)
            DeleteObject(FFont);
        FFont = font;
        FScale = FormFontScale(font);
        FDpi = dpi;
    }
    for (HWND child = GetWindow(FHandle, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), TRUE);
    Anchor();
}

void TForm1::Anchor()
{
    if (!ListBox1)
        return;
    RECT client{};
    GetClientRect(FHandle, &client);
    const TMainLayout layout = MainWindowLayout(client.right, client.bottom, FScale);
    // A control already in its place is left alone: the layout runs again for each WM_SIZE, also
    // for the one the window's creation sends, and each move is a call to the wineserver under Wine.
    const auto place = [this](HWND control, const TRect &rect) {
        RECT now{};
        GetWindowRect(control, &now);
        MapWindowPoints(nullptr, FHandle, reinterpret_cast<POINT *>(&now), 2);
        if (now.left == rect.Left && now.top == rect.Top && now.right - now.left == rect.Width &&
            now.bottom - now.top == rect.Height)
            return;
        SetWindowPos(control, nullptr, rect.Left, rect.Top, rect.Width, rect.Height,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
        // A themed button that moved is not drawn again by itself under Wine after a maximize or
        // a drag of the frame's corner; it would stay a blank box until the mouse passes over it.
        RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    };
    place(ListBox1->Handle(), layout.ListBox);
    const HWND buttons[] = {Button1, Button2, Button3, Button4};
    for (std::size_t i = 0; i < std::size(buttons); ++i)
        place(buttons[i], layout.Buttons[i]);
}

void TForm1::HandleException(const std::exception &error)
{
    ShowDefaultErrorBox(*this, error);
}

std::unique_ptr<IEntryDialog> TForm1::CreateInputForm()
{
    RememberFocus();
    return std::make_unique<TInputForm>(FHandle, FInstance);
}

void TForm1::ShowErrorBox(const std::string &text)
{
    RememberFocus();
    try {
        const std::wstring wide = Utf8ToWide(text);
        const std::wstring caption = Utf8ToWide(ApplicationTitle);
        MessageBoxW(FHandle, wide.c_str(), caption.c_str(), MB_ICONERROR | MB_OK | MB_APPLMODAL);
    } catch (...) {
        MessageBoxW(FHandle, L"", L"Pellmora", MB_ICONERROR | MB_OK | MB_APPLMODAL);
    }
}

TAnswer TForm1::AskYesNoCancel(const std::string &text)
{
    RememberFocus();
    const std::wstring wide = Utf8ToWide(text);
    const std::wstring caption = Utf8ToWide(ApplicationTitle);
    // Escape and the close box give IDCANCEL, as the default button does.
    switch (MessageBoxW(FHandle, wide.c_str(), caption.c_str(),
                        MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3 | MB_APPLMODAL)) {
    case IDYES:
        return TAnswer::Yes;
    case IDNO:
        return TAnswer::No;
    default:
        return TAnswer::Cancel;
    }
}

void TForm1::Close()
{
    // Exactly as the close box: the close runs once this command has returned.
    PostMessageW(FHandle, WM_CLOSE, 0, 0);
}

void TForm1::Show(int showCommand)
{
    if (!FShown) {
        FShown = true;
        FormShow();
    }
    ShowWindow(FHandle, showCommand);
    UpdateWindow(FHandle);
    FocusFirstTabStop();
}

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

void TForm1::RememberFocus()
{
    const HWND focus = GetFocus();
    if (FHandle && focus && IsChild(FHandle, focus))
        FFocus = focus;
}

void TForm1::RestoreFocus()
{
    if (FFocus && IsWindow(FFocus) && IsWindowEnabled(FFocus)) {
        SetFocus(FFocus);
        return;
    }
    // A button greyed meanwhile (the selection changed): the next control in tab order.
    const HWND next = FFocus && IsWindow(FFocus) ? GetNextDlgTabItem(FHandle, FFocus, FALSE) : nullptr;
    if (next && IsWindowEnabled(next))
        SetFocus(next);
    else
        FocusFirstTabStop();
}

bool TForm1::DialogKey(const MSG &msg)
{
    if (msg.message != WM_KEYDOWN || !ListBox1)
        return false;
    const HWND buttons[] = {Button1, Button2, Button3, Button4};
    const auto at = std::find(std::begin(buttons), std::end(buttons), msg.hwnd);
    if (at == std::end(buttons) || msg.hwnd != GetFocus())
        return false;
    const auto index = static_cast<std::size_t>(at - std::begin(buttons));
    switch (msg.wParam) {
    case VK_RETURN:
        // As a push button of the system's dialogs: Enter presses the focused one.
        FCommands->Execute(ButtonTexts[index].Command);
        return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        // The buttons are one group: the arrows go round it, past the greyed ones.
        const bool back = msg.wParam == VK_LEFT || msg.wParam == VK_UP;
        for (std::size_t step = 1; step < std::size(buttons); ++step) {
            const std::size_t next = (index + (back ? std::size(buttons) - step : step)) % std::size(buttons);
            if (IsWindowEnabled(buttons[next])) {
                SetFocus(buttons[next]);
                break;
            }
        }
        return true;
    }
    default:
        return false;
    }
}

void TForm1::SetCommandEnabled(TCommand command, bool enabled)
{
    for (std::size_t i = 0; i < std::size(ButtonTexts); ++i) {
        if (ButtonTexts[i].Command != command)
            continue;
        const HWND control = GetDlgItem(FHandle, ButtonIds[i]);
        const bool hadFocus = GetFocus() == control;
        EnableWindow(control, enabled);
        // A disabled control loses the focus; the next one in tab order takes it.
        if (hadFocus && !enabled)
            SetFocus(GetNextDlgTabItem(FHandle, control, FALSE));
    }
    if (const int item = MenuItemId(command); item != 0 && MainMenu1)
        EnableMenuItem(MainMenu1, static_cast<UINT>(item), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

bool TForm1::FormShow()
{
    return FCommands->FormShow();
}

bool TForm1::FormClose()
{
    return FCommands->FormClose();
}

void TForm1::ListBox1Click()
{
    FCommands->ListBox1Click();
}

void TForm1::LoadSettingActionExecute()
{
    FCommands->LoadSettingActionExecute();
}

void TForm1::SaveSettingActionExecute()
{
    FCommands->SaveSettingActionExecute();
}

void TForm1::SetInstanceKey(std::uint64_t key)
{
    FKeyed =
        SetPropW(FHandle, InstanceKeyProperty, reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(key)));
}

void TForm1::ListDeleteActionExecute()
{
    FCommands->ListDeleteActionExecute();
}

void TForm1::ApplicationCloseActionExecute()
{
    FCommands->ApplicationCloseActionExecute();
}

void TForm1::WakeOnLanActionExecute()
{
    FCommands->WakeOnLanActionExecute();
}

void TForm1::ListAddActionExecute()
{
    FCommands->ListAddActionExecute();
}

void TForm1::ListEditActionExecute()
{
    FCommands->ListEditActionExecute();
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        try {
            CreateControls();
            IdUDPClient1 = (*FMakeUdpClient)();
            FCommands = std::make_unique<TMainWindowCommands>(static_cast<IMainWindow &>(*this), *ListBox1,
                                                              *IdUDPClient1, FSettingsPath);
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
        ApplyDpi(HIWORD(wParam));
        MoveToSuggestedRect(FHandle, lParam);
        return 0;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        const bool fromMenu = lParam == 0 && code == 0;
        const bool clicked = lParam != 0 && code == BN_CLICKED;
        if (id == IdListBox1 && code == LBN_SELCHANGE) {
            // Only the user's changes notify: the program's own run UpdateActionStates themselves.
            ListBox1Click();
            return 0;
        }
        if (TCommand command{}; fromMenu && MenuItemCommand(id, command)) {
            FCommands->Execute(command);
            return 0;
        }
        for (std::size_t i = 0; clicked && i < std::size(ButtonTexts); ++i) {
            if (id == ButtonIds[i]) {
                FCommands->Execute(ButtonTexts[i].Command);
                return 0;
            }
        }
        break;
    }
    case WM_CLOSE:
        // Every way of closing comes here; a failed save keeps the window open.
        if (FormClose())
            DestroyWindow(FHandle);
        return 0;
    case WM_DESTROY:
        if (FKeyed)
            RemovePropW(FHandle, InstanceKeyProperty);
        FKeyed = false;
        PostQuitMessage(0);
        return 0;
    case WM_ACTIVATE:
        // While a modal dialog or box has disabled the window, the focus is theirs.
        if (!IsWindowEnabled(FHandle))
            break;
        if (LOWORD(wParam) == WA_INACTIVE)
            RememberFocus();
        else if (!HIWORD(wParam))
            RestoreFocus();
        return 0;
    case WM_SETFOCUS:
        if (!IsWindowEnabled(FHandle))
            break;
        if (ListBox1)
            RestoreFocus();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(FHandle, message, wParam, lParam);
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *const self = WindowObject(window, message, lParam, &TForm1::FHandle);
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_DESTROY && self->FCreateError)
        return 0; // creation failed: no quit message for a loop that never runs
    return ReportingErrors([&] { return self->HandleMessage(message, wParam, lParam); },
                           [self](const std::exception &error) { self->HandleException(error); }, 0);
}
