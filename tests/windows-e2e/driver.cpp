// Drives and inspects a running pellmora.exe from outside, as an automation tool would: it finds the
// windows by class and caption and the controls by their IDs, reads them with the controls' own
// messages and clicks them with BM_CLICK. One command per run; the end-to-end scripts call it
// between their own checks. Output is UTF-8, one item per line.
//
//   wait-main | wait-gone-main            the main window "Pellmora" shown / gone
//   wait-dialog CAPTION | wait-gone-dialog CAPTION | wait-box CAPTION | wait-gone-box CAPTION
//   rows                                  the list's row texts, top to bottom
//   selected                              the selected rows' indices
//   select [I...]                         selects exactly these rows, as a user's click would
//   row-point I                           screen point in the middle of row I ("x y")
//   states                                enabled state of each button and menu item
//   menus                                 the menu bar: captions, IDs, states
//   click Button1..Button4 | OK | Cancel  presses a button of the main window or the dialog
//   menu N2 | N5 | N6 | N7 | WakeOnLan1   chooses a menu item
//   dialog CAPTION                        the entry dialog's texts and where the focus is
//   box CAPTION                           a message box: its text, icon and buttons
//   dismiss CAPTION [yes|no|cancel|closebox]  presses the message box's OK (or Yes, No, Cancel), or
//                                         closes it with its close box
//   geometry-main | geometry-dialog CAPTION | geometry-box CAPTION  the window's frame as X
//                                         geometry (WxH+X+Y)
//   screen                                the screen's size (WxH)
//   main-count                            how many main windows are shown
//   acp                                   the ANSI code page of the system
//   close [CAPTION]                       the close box of the main window (or of the dialog)
//   point CONTROL                         screen point in the middle of a control
//   shortcut PATH.lnk                     a shortcut's target, arguments and working folder
//   send-udp 127.x.y.z PORT TEXT          one datagram, for the wineserver check (loopback only)
//   rect CONTROL                          a main window control's screen rectangle ("x y w h")
//   client-main                           the main window's client size (WxH)
//   clip TEXT                             puts the text on the clipboard
//   installer                             the installer window's caption and its licence text
//   size-main maximize | restore          the title bar's maximize or restore button
//   focus-main                            the main window's control that has the focus
//   main-style                            whether the main window clips its children
//   steal-focus                           activates a window of the driver's own for a moment
//   foreground                            the caption of the active window, and whether it is enabled
//   hold-instance FOLDER SECONDS          holds the settings file's instance, as a first start that
//                                         shows no window; prints "held" once it does
//   hold-file PATH SECONDS                holds the file open without sharing, as a sync client
//                                         does for a moment; prints "held" once it does
//
// Exit status: 0 done, 1 not found or timed out, 2 usage, 3 the control is disabled.
#include "settings/Settings.h"
#include "win32/common/ControlIds.h"
#include "win32/common/WideText.h"
#include "win32/startup/SingleInstance.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr DWORD WaitMs = 30000;
constexpr DWORD PollMs = 50;

void Print(const std::wstring &line)
{
    const std::string bytes = WideToUtf8(line) + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
              nullptr);
}

int Fail(const std::wstring &why, int status = 1)
{
    const std::string bytes = "driver: " + WideToUtf8(why) + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
              nullptr);
    return status;
}

// Text of a window of another process: WM_GETTEXT is marshalled, GetWindowTextW is not for controls.
std::wstring TextOf(HWND window)
{
    const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT got = SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(got));
    return text;
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

template <typename F> HWND WaitFor(F find)
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND window = find())
            return window;
        if (GetTickCount() - start > WaitMs)
            return nullptr;
        Sleep(PollMs);
    }
}

HWND Visible(HWND window)
{
    return window && IsWindowVisible(window) ? window : nullptr;
}

// The first shown one: with two programs running, the other's window may be hidden on its way out.
HWND MainWindow()
{
    for (HWND window = FindWindowExW(nullptr, nullptr, MainWindowClass, L"Pellmora"); window;
         window = FindWindowExW(nullptr, window, MainWindowClass, L"Pellmora")) {
        if (IsWindowVisible(window))
            return window;
    }
    return nullptr;
}

HWND Dialog(const wchar_t *caption)
{
    return Visible(FindWindowW(InputFormClass, caption));
}

// The entry dialog, whichever command opened it.
HWND EntryDialog()
{
    HWND dialog = Dialog(L"追加");
    return dialog ? dialog : Dialog(L"変更");
}

HWND Box(const wchar_t *caption)
{
    return Visible(FindWindowW(L"#32770", caption));
}

struct TNamed
{
    const wchar_t *Name;
    int Id;
};

constexpr TNamed Buttons[] = {
    {L"Button1", IdButton1},
    {L"Button2", IdButton2},
    {L"Button3", IdButton3},
    {L"Button4", IdButton4},
};

constexpr TNamed MenuItems[] = {
    {L"WakeOnLan1", IdWakeOnLan1}, {L"N5", IdN5}, {L"N6", IdN6}, {L"N7", IdN7}, {L"N2", IdN2},
};

constexpr TNamed DialogControls[] = {
    {L"ComputerNameEdit", IdComputerNameEdit},
    {L"MacEdit1", IdMacEdit1},
    {L"MacEdit2", IdMacEdit1 + 1},
    {L"MacEdit3", IdMacEdit1 + 2},
    {L"MacEdit4", IdMacEdit1 + 3},
    {L"MacEdit5", IdMacEdit1 + 4},
    {L"MacEdit6", IdMacEdit6},
    {L"OK", IDOK},
    {L"Cancel", IDCANCEL},
};

template <size_t N> int IdOf(const TNamed (&table)[N], const wchar_t *name)
{
    // "IdN7" as the header spells it, or "N7".
    if (name[0] == L'I' && name[1] == L'd')
        name += 2;
    for (const TNamed &entry : table)
        if (std::wcscmp(entry.Name, name) == 0)
            return entry.Id;
    return 0;
}

template <size_t N> std::wstring NameOf(const TNamed (&table)[N], int id)
{
    for (const TNamed &entry : table)
        if (entry.Id == id)
            return entry.Name;
    return L"#" + std::to_wstring(id);
}

// The menu bar lives in the program's process, and Wine answers menu queries only there: a
// call-window-procedure hook of ours, loaded into that process, describes the menu bar into a
// named mapping when the main window gets our registered message.
std::wstring DescribeMenus(HWND main)
{
    const wchar_t *const mappingName = L"PellmoraDriverMenus";
    constexpr DWORD size = 1 << 16;
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, mappingName);
    if (!mapping)
        return {};
    auto *view = static_cast<wchar_t *>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, size));
    std::wstring result;
    if (view) {
        view[0] = L'\0';
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring hookPath = path;
        hookPath.resize(hookPath.find_last_of(L"\\/") + 1);
        hookPath += L"driverhook.dll";
        HMODULE hookModule = LoadLibraryW(hookPath.c_str());
        auto proc = hookModule ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void *>(
                                     GetProcAddress(hookModule, "DriverCallWndProc")))
                               : nullptr;
        const DWORD thread = GetWindowThreadProcessId(main, nullptr);
        HHOOK hook = proc ? SetWindowsHookExW(WH_CALLWNDPROC, proc, hookModule, thread) : nullptr;
        if (!hook)
            Fail(L"no hook from " + hookPath + L": error " + std::to_wstring(GetLastError()));
        if (hook) {
            DWORD_PTR answer = 0;
            SendMessageTimeoutW(main, RegisterWindowMessageW(L"PellmoraDriverDescribeMenus"), 0, 0,
                                SMTO_NORMAL, WaitMs, &answer);
            result.assign(view, wcsnlen(view, size / sizeof(wchar_t)));
            UnhookWindowsHookEx(hook);
        }
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return result;
}

// "ID STATE" lines of the hook's description: STATE 1 enabled, 0 greyed.
int MenuItemEnabled(const std::wstring &menus, int id)
{
    size_t at = 0;
    while (at < menus.size()) {
        size_t end = menus.find(L'\n', at);
        if (end == std::wstring::npos)
            end = menus.size();
        const std::wstring line = menus.substr(at, end - at);
        at = end + 1;
        int itemId = 0, enabled = 0;
        if (line.size() > 1 && line[0] == L'\t' &&
            swscanf(line.c_str() + 1, L"%d %d", &itemId, &enabled) == 2 && itemId == id)
            return enabled;
    }
    return -1;
}

HWND MainOrFail()
{
    HWND main = MainWindow();
    if (!main)
        Fail(L"no main window");
    return main;
}

HWND ListOf(HWND main)
{
    return GetDlgItem(main, IdListBox1);
}

int Rows()
{
    HWND main = MainOrFail();
    if (!main)
        return 1;
    HWND list = ListOf(main);
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        const LRESULT got =
            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(got < 0 ? 0 : static_cast<size_t>(got));
        Print(text);
    }
    return 0;
}

int Selected()
{
    HWND main = MainOrFail();
    if (!main)
        return 1;
    HWND list = ListOf(main);
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    std::wstring line;
    for (LRESULT i = 0; i < count; ++i)
        if (SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0)
            line += (line.empty() ? L"" : L" ") + std::to_wstring(i);
    Print(line);
    return 0;
}

// Sets the selection and tells the window as the list box tells it of a user's click.
int Select(int count, wchar_t **rows)
{
    HWND main = MainOrFail();
    if (!main)
        return 1;
    HWND list = ListOf(main);
    SendMessageW(list, LB_SETSEL, FALSE, -1);
    for (int i = 0; i < count; ++i) {
        const int row = _wtoi(rows[i]);
        SendMessageW(list, LB_SETSEL, TRUE, row);
        SendMessageW(list, LB_SETCARETINDEX, static_cast<WPARAM>(row), FALSE);
    }
    SendMessageW(main, WM_COMMAND, MAKEWPARAM(IdListBox1, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    return 0;
}

int RowPoint(int row)
{
    HWND main = MainOrFail();
    if (!main)
        return 1;
    HWND list = ListOf(main);
    RECT rect{};
    if (SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect)) ==
        LB_ERR)
        return Fail(L"no row " + std::to_wstring(row));
    POINT middle{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ClientToScreen(list, &middle);
    Print(std::to_wstring(middle.x) + L" " + std::to_wstring(middle.y));
    return 0;
}

int States()
{
    HWND main = MainOrFail();
    if (!main)
        return 1;
    std::wstring line;
    for (const TNamed &button : Buttons)
        line += std::wstring(line.empty() ? L"" : L" ") + button.Name + L"=" +
                (IsWindowEnabled(GetDlgItem(main, button.Id)) ? L"1" : L"0");
    const std::wstring menus = DescribeMenus(main);
    if (menus.empty())
        return Fail(L"the menu bar could not be read");
    for (const TNamed &item : MenuItems) {
        const int enabled = MenuItemEnabled(menus, item.Id);
        line += std::wstring(L" ") + item.Name + L"=" + (enabled < 0 ? L"?" : std::to_wstring(enabled));
    }
    Print(line);
    return 0;
}

int Menus()
{
    HWND main = MainOrFail();
    if (!main)
        return 1;
    const std::wstring menus = DescribeMenus(main);
    if (menus.empty())
        return Fail(L"the menu bar could not be read");
    std::wstring copy = menus;
    while (!copy.empty() && copy.back() == L'\n')
        copy.pop_back();
    Print(copy);
    return 0;
}

int Click(const wchar_t *name)
{
    HWND window = nullptr;
    if (int id = IdOf(Buttons, name)) {
        if (HWND main = MainOrFail())
            window = GetDlgItem(main, id);
    } else if (int dialogId = IdOf(DialogControls, name)) {
        if (HWND dialog = EntryDialog())
            window = GetDlgItem(dialog, dialogId);
    } else {
        return Fail(L"unknown button " + std::wstring(name), 2);
    }
    if (!window)
        return Fail(L"no button " + std::wstring(name));
    if (!IsWindowEnabled(window))
        return Fail(std::wstring(name) + L" is disabled", 3);
    // Posted: a click that opens a modal window must not hold the driver.
    PostMessageW(window, BM_CLICK, 0, 0);
    return 0;
}

int Menu(const wchar_t *name)
{
    const int id = IdOf(MenuItems, name);
    if (!id)
        return Fail(L"unknown menu item " + std::wstring(name), 2);
    HWND main = MainOrFail();
    if (!main)
        return 1;
    const int enabled = MenuItemEnabled(DescribeMenus(main), id);
    if (enabled < 0)
        return Fail(L"no menu item " + std::wstring(name));
    if (enabled == 0)
        return Fail(std::wstring(name) + L" is greyed", 3);
    PostMessageW(main, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return 0;
}

std::wstring FocusOf(HWND window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) || !info.hwndFocus)
        return L"none";
    if (GetParent(info.hwndFocus) != window)
        return info.hwndFocus == window ? L"dialog" : L"elsewhere";
    return NameOf(DialogControls, GetDlgCtrlID(info.hwndFocus));
}

int DialogTexts(const wchar_t *caption)
{
    HWND dialog = Dialog(caption);
    if (!dialog)
        return Fail(L"no dialog " + std::wstring(caption));
    Print(L"name=" + TextOf(GetDlgItem(dialog, IdComputerNameEdit)));
    std::wstring mac = L"mac=";
    for (int i = 0; i < 6; ++i)
        mac += (i ? L" " : L"") + std::wstring(L"[") + TextOf(GetDlgItem(dialog, IdMacEdit1 + i)) + L"]";
    Print(mac);
    Print(L"focus=" + FocusOf(dialog));
    return 0;
}

// A message box: "text=...", "icon=0|1" and one "button=ID CAPTION" per visible button.
int BoxTexts(const wchar_t *caption)
{
    HWND box = Box(caption);
    if (!box)
        return Fail(L"no message box " + std::wstring(caption));
    std::wstring text;
    bool icon = false;
    std::vector<std::wstring> buttons;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        const std::wstring kind = ClassOf(child);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        if (_wcsicmp(kind.c_str(), L"Static") == 0) {
            // The system's box keeps its icon control and leaves it empty when there is no icon.
            if ((style & SS_TYPEMASK) == SS_ICON)
                icon = icon || SendMessageW(child, STM_GETICON, 0, 0) != 0;
            else if (text.empty())
                text = TextOf(child);
        } else if (_wcsicmp(kind.c_str(), L"Button") == 0) {
            buttons.push_back(std::to_wstring(GetDlgCtrlID(child)) + L" " + TextOf(child));
        }
    }
    Print(L"text=" + text);
    Print(std::wstring(L"icon=") + (icon ? L"1" : L"0"));
    for (const std::wstring &button : buttons)
        Print(L"button=" + button);
    return 0;
}

int Dismiss(const wchar_t *caption, const wchar_t *answer)
{
    HWND box = Box(caption);
    if (!box)
        return Fail(L"no message box " + std::wstring(caption));
    int button = IDOK;
    if (answer && std::wcscmp(answer, L"yes") == 0)
        button = IDYES;
    else if (answer && std::wcscmp(answer, L"no") == 0)
        button = IDNO;
    else if (answer && std::wcscmp(answer, L"cancel") == 0)
        button = IDCANCEL;
    else if (answer && std::wcscmp(answer, L"closebox") == 0)
        button = 0;
    else if (answer)
        return Fail(L"no answer " + std::wstring(answer));
    if (button == 0)
        PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    else
        PostMessageW(GetDlgItem(box, button), BM_CLICK, 0, 0);
    const DWORD start = GetTickCount();
    while (IsWindow(box) && IsWindowVisible(box)) {
        if (GetTickCount() - start > WaitMs)
            return Fail(L"the message box stayed");
        Sleep(PollMs);
    }
    return 0;
}

BOOL CALLBACK CountMain(HWND window, LPARAM count)
{
    if (ClassOf(window) == MainWindowClass && IsWindowVisible(window))
        ++*reinterpret_cast<int *>(count);
    return TRUE;
}

// The window's frame on the screen as X geometry (WxH+X+Y), for a screenshot's crop.
int Geometry(HWND window)
{
    RECT r{};
    if (!window || !GetWindowRect(window, &r))
        return Fail(L"no such window");
    Print(std::to_wstring(r.right - r.left) + L"x" + std::to_wstring(r.bottom - r.top) + L"+" +
          std::to_wstring(r.left) + L"+" + std::to_wstring(r.top));
    return 0;
}

int MainCount()
{
    int count = 0;
    EnumWindows(CountMain, reinterpret_cast<LPARAM>(&count));
    Print(std::to_wstring(count));
    return 0;
}

int Close(const wchar_t *caption)
{
    HWND window = caption ? Dialog(caption) : MainWindow();
    if (!window)
        return Fail(L"nothing to close");
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
}

int Point(const wchar_t *name)
{
    HWND control = nullptr;
    if (int id = IdOf(Buttons, name)) {
        if (HWND main = MainOrFail())
            control = GetDlgItem(main, id);
    } else if (std::wcscmp(name, L"ListBox1") == 0) {
        if (HWND main = MainOrFail())
            control = ListOf(main);
    } else if (int dialogId = IdOf(DialogControls, name)) {
        if (HWND dialog = EntryDialog())
            control = GetDlgItem(dialog, dialogId);
    }
    if (!control)
        return Fail(L"no control " + std::wstring(name));
    RECT rect{};
    GetWindowRect(control, &rect);
    Print(std::to_wstring((rect.left + rect.right) / 2) + L" " +
          std::to_wstring((rect.top + rect.bottom) / 2));
    return 0;
}

// The one datagram this tool sends, to show in which network namespace Wine's sockets live. It
// refuses every address outside 127.0.0.0/8.
int SendUdp(const wchar_t *host, const wchar_t *port, const wchar_t *text)
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return Fail(L"WSAStartup failed");
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<u_short>(_wtoi(port)));
    if (InetPtonW(AF_INET, host, &to.sin_addr) != 1 || (ntohl(to.sin_addr.s_addr) >> 24) != 127)
        return Fail(L"send-udp sends to loopback only", 2);
    const SOCKET socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (socket == INVALID_SOCKET)
        return Fail(L"socket: " + std::to_wstring(WSAGetLastError()));
    const std::string payload = WideToUtf8(text);
    const int sent = sendto(socket, payload.data(), static_cast<int>(payload.size()), 0,
                            reinterpret_cast<const sockaddr *>(&to), sizeof to);
    const int error = sent < 0 ? WSAGetLastError() : 0;
    closesocket(socket);
    WSACleanup();
    if (sent < 0) {
        Print(L"error " + std::to_wstring(error));
        return 1;
    }
    Print(L"sent");
    return 0;
}

int Shortcut(const wchar_t *path)
{
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return Fail(L"COM did not start");
    int status = 1;
    IShellLinkW *link = nullptr;
    IPersistFile *file = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void **>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file))) &&
        SUCCEEDED(file->Load(path, STGM_READ))) {
        wchar_t text[MAX_PATH * 2] = {};
        link->GetPath(text, MAX_PATH * 2, nullptr, SLGP_RAWPATH);
        Print(std::wstring(L"target=") + text);
        text[0] = L'\0';
        link->GetArguments(text, MAX_PATH * 2);
        Print(std::wstring(L"arguments=") + text);
        text[0] = L'\0';
        link->GetWorkingDirectory(text, MAX_PATH * 2);
        Print(std::wstring(L"folder=") + text);
        status = 0;
    } else {
        Fail(L"can't read the shortcut " + std::wstring(path));
    }
    if (file)
        file->Release();
    if (link)
        link->Release();
    CoUninitialize();
    return status;
}

// A control's place on the screen: left top width height.
int ControlRect(const wchar_t *name)
{
    HWND main = MainOrFail();
    const int id = IdOf(Buttons, name);
    HWND control = main && id ? GetDlgItem(main, id) : nullptr;
    if (main && !control && std::wcscmp(name, L"ListBox1") == 0)
        control = ListOf(main);
    RECT r{};
    if (!control || !GetWindowRect(control, &r))
        return Fail(L"no control " + std::wstring(name));
    Print(std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " + std::to_wstring(r.right - r.left) +
          L" " + std::to_wstring(r.bottom - r.top));
    return 0;
}

// The installer's window as it first shows: its caption in brackets, then the lines of its licence
// page's text, each as "| line".
BOOL CALLBACK FindRichEdit(HWND child, LPARAM found)
{
    if (ClassOf(child).rfind(L"RichEdit", 0) == 0 || ClassOf(child).rfind(L"RICHEDIT", 0) == 0) {
        *reinterpret_cast<HWND *>(found) = child;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindInstaller(HWND window, LPARAM found)
{
    if (IsWindowVisible(window) && ClassOf(window) == L"#32770" &&
        TextOf(window).rfind(L"Pellmora", 0) == 0) {
        *reinterpret_cast<HWND *>(found) = window;
        return FALSE;
    }
    return TRUE;
}

int Installer()
{
    const HWND window = WaitFor([] {
        HWND found = nullptr;
        EnumWindows(FindInstaller, reinterpret_cast<LPARAM>(&found));
        return found;
    });
    if (!window)
        return Fail(L"no installer window");
    HWND text = nullptr;
    WaitFor([&] {
        EnumChildWindows(window, FindRichEdit, reinterpret_cast<LPARAM>(&text));
        return text && !TextOf(text).empty() ? text : nullptr;
    });
    Print(L"caption=[" + TextOf(window) + L"]");
    if (!text)
        return Fail(L"no licence text");
    std::wstring all = TextOf(text);
    std::size_t start = 0;
    while (start <= all.size()) {
        const std::size_t end = all.find_first_of(L"\r\n", start);
        Print(L"| " + all.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos)
            break;
        start = end + (all.compare(end, 2, L"\r\n") == 0 ? 2 : 1);
    }
    return 0;
}

// Puts text on the clipboard, as a copy in another program does.
int Clip(const wchar_t *text)
{
    const std::size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory)
        return Fail(L"no memory for the clipboard");
    std::memcpy(GlobalLock(memory), text, bytes);
    GlobalUnlock(memory);
    if (!OpenClipboard(nullptr)) {
        GlobalFree(memory);
        return Fail(L"the clipboard could not be opened");
    }
    EmptyClipboard();
    const bool set = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    if (!set) {
        GlobalFree(memory);
        return Fail(L"the clipboard took no text");
    }
    return 0;
}

// The main window's client area: WIDTHxHEIGHT.
int ClientMain()
{
    HWND main = MainOrFail();
    RECT r{};
    if (!main || !GetClientRect(main, &r))
        return 1;
    Print(std::to_wstring(r.right) + L"x" + std::to_wstring(r.bottom));
    return 0;
}

// Maximizes or restores the main window as its title bar's buttons do.
int SizeMain(const wchar_t *how)
{
    HWND main = MainOrFail();
    if (!main)
        return 1;
    const bool maximize = std::wcscmp(how, L"maximize") == 0;
    if (!maximize && std::wcscmp(how, L"restore") != 0)
        return Fail(L"maximize or restore, not " + std::wstring(how), 2);
    PostMessageW(main, WM_SYSCOMMAND, maximize ? SC_MAXIMIZE : SC_RESTORE, 0);
    return 0;
}

int FocusMain()
{
    HWND main = MainOrFail();
    if (!main)
        return 1;
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info) || !info.hwndFocus)
        Print(L"none");
    else if (info.hwndFocus == ListOf(main))
        Print(L"ListBox1");
    else if (GetParent(info.hwndFocus) == main)
        Print(NameOf(Buttons, GetDlgCtrlID(info.hwndFocus)));
    else
        Print(info.hwndFocus == main ? L"main" : L"elsewhere");
    return 0;
}

int MainStyle()
{
    HWND main = MainOrFail();
    if (!main)
        return 1;
    const LONG_PTR style = GetWindowLongPtrW(main, GWL_STYLE);
    Print(L"clipchildren=" + std::to_wstring((style & WS_CLIPCHILDREN) ? 1 : 0));
    return 0;
}

int Foreground()
{
    const HWND window = GetForegroundWindow();
    if (!window) {
        Print(L"none");
        return 0;
    }
    Print(TextOf(window) + (IsWindowEnabled(window) ? L"" : L" (disabled)"));
    return 0;
}

// As the user switching to another program and back: a window of ours takes the activation for a
// moment, then goes.
int StealFocus()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"PellmoraDriverFocus";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"driver", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  0, 0, 100, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window)
        return Fail(L"no window of our own");
    SetForegroundWindow(window);
    const DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < 500) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(PollMs);
    }
    const bool took = GetForegroundWindow() == window;
    DestroyWindow(window);
    return took ? 0 : Fail(L"our window never became the active one");
}

int HoldInstance(const wchar_t *folder, const wchar_t *seconds)
{
    const TSingleInstance single(SettingsInstanceKey(std::filesystem::path(folder) / L"pellmora.INI"));
    if (single.AlreadyRunning())
        return Fail(L"another start holds the instance");
    Print(L"held");
    Sleep(static_cast<DWORD>(_wtoi(seconds)) * 1000);
    return 0;
}

int HoldFile(const wchar_t *path, const wchar_t *seconds)
{
    const HANDLE file =
        CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Fail(L"can't open " + std::wstring(path));
    Print(L"held");
    Sleep(static_cast<DWORD>(_wtoi(seconds)) * 1000);
    CloseHandle(file);
    return 0;
}

int Usage()
{
    return Fail(L"usage: driver COMMAND [ARGS] (see driver.cpp)", 2);
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc < 2)
        return Usage();
    const std::wstring command = argv[1];
    const int extra = argc - 2;
    wchar_t **const args = argv + 2;

    if (command == L"wait-main")
        return WaitFor(MainWindow) ? 0 : Fail(L"the main window did not come up");
    if (command == L"wait-gone-main")
        return WaitFor([] { return MainWindow() ? nullptr : GetDesktopWindow(); })
                   ? 0
                   : Fail(L"the main window stayed");
    if (command == L"wait-dialog" && extra == 1)
        return WaitFor([&] { return Dialog(args[0]); }) ? 0 : Fail(L"no dialog " + std::wstring(args[0]));
    if (command == L"wait-gone-dialog" && extra == 1)
        return WaitFor([&] { return Dialog(args[0]) ? nullptr : GetDesktopWindow(); })
                   ? 0
                   : Fail(L"the dialog stayed open");
    if (command == L"wait-box" && extra == 1)
        return WaitFor([&] { return Box(args[0]); }) ? 0 : Fail(L"no message box " + std::wstring(args[0]));
    if (command == L"wait-gone-box" && extra == 1)
        return WaitFor([&] { return Box(args[0]) ? nullptr : GetDesktopWindow(); })
                   ? 0
                   : Fail(L"the message box stayed");
    if (command == L"rows" && extra == 0)
        return Rows();
    if (command == L"selected" && extra == 0)
        return Selected();
    if (command == L"select")
        return Select(extra, args);
    if (command == L"row-point" && extra == 1)
        return RowPoint(_wtoi(args[0]));
    if (command == L"states" && extra == 0)
        return States();
    if (command == L"menus" && extra == 0)
        return Menus();
    if (command == L"click" && extra == 1)
        return Click(args[0]);
    if (command == L"menu" && extra == 1)
        return Menu(args[0]);
    if (command == L"dialog" && extra == 1)
        return DialogTexts(args[0]);
    if (command == L"box" && extra == 1)
        return BoxTexts(args[0]);
    if (command == L"dismiss" && (extra == 1 || extra == 2))
        return Dismiss(args[0], extra == 2 ? args[1] : nullptr);
    if (command == L"geometry-main" && extra == 0)
        return Geometry(MainWindow());
    if (command == L"geometry-dialog" && extra == 1)
        return Geometry(Dialog(args[0]));
    if (command == L"geometry-box" && extra == 1)
        return Geometry(Box(args[0]));
    if (command == L"screen" && extra == 0) {
        Print(std::to_wstring(GetSystemMetrics(SM_CXSCREEN)) + L"x" +
              std::to_wstring(GetSystemMetrics(SM_CYSCREEN)));
        return 0;
    }
    if (command == L"main-count" && extra == 0)
        return MainCount();
    if (command == L"acp" && extra == 0) {
        Print(std::to_wstring(GetACP()));
        return 0;
    }
    if (command == L"close" && extra <= 1)
        return Close(extra ? args[0] : nullptr);
    if (command == L"point" && extra == 1)
        return Point(args[0]);
    if (command == L"shortcut" && extra == 1)
        return Shortcut(args[0]);
    if (command == L"send-udp" && extra == 3)
        return SendUdp(args[0], args[1], args[2]);
    if (command == L"rect" && extra == 1)
        return ControlRect(args[0]);
    if (command == L"installer" && extra == 0)
        return Installer();
    if (command == L"clip" && extra == 1)
        return Clip(args[0]);
    if (command == L"client-main" && extra == 0)
        return ClientMain();
    if (command == L"size-main" && extra == 1)
        return SizeMain(args[0]);
    if (command == L"focus-main" && extra == 0)
        return FocusMain();
    if (command == L"main-style" && extra == 0)
        return MainStyle();
    if (command == L"steal-focus" && extra == 0)
        return StealFocus();
    if (command == L"foreground" && extra == 0)
        return Foreground();
    if (command == L"hold-file" && extra == 2)
        return HoldFile(args[0], args[1]);
    if (command == L"hold-instance" && extra == 2)
        return HoldInstance(args[0], args[1]);
    return Usage();
}
