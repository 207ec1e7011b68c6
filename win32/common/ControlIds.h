#pragma once

#include "rules/Captions.h"

// Window classes and control IDs of the Windows program. The test driver finds the windows and
// controls by these, as any accessibility or automation tool would.

// The main window: FindWindowW(MainWindowClass, L"Pellmora").
inline constexpr const wchar_t *MainWindowClass = L"TForm1";
// The entry dialog, owned by the main window; its caption is "追加" or "変更" while shown.
inline constexpr const wchar_t *InputFormClass = L"TInputForm";

// Children of the main window.
enum TMainWindowControl : int
{
    IdButton1 = 101, // WakeOnLan
    IdListBox1 = 102,
    IdButton2 = 103, // 追加
    IdButton3 = 104, // 変更
    IdButton4 = 105, // 削除
};

// The buttons' IDs in the order of ButtonTexts, whose entries name each button's command.
inline constexpr int ButtonIds[] = {IdButton1, IdButton2, IdButton3, IdButton4};

// Menu items are numbered in the menu bar's order (MenuTexts) from FirstMenuItemId, so that table
// alone says which item runs which command.
inline constexpr int FirstMenuItemId = 201;

// The identifier of the command's menu item; 0 for a command on no menu.
constexpr int MenuItemId(TCommand command)
{
    int id = FirstMenuItemId;
    for (const TMenuText &menu : MenuTexts) {
        for (int i = 0; i < menu.ItemCount; ++i, ++id) {
            if (menu.Items[i].Command == command)
                return id;
        }
    }
    return 0;
}

// The command of a menu item; false for an identifier that is none.
constexpr bool MenuItemCommand(int id, TCommand &command)
{
    int next = FirstMenuItemId;
    for (const TMenuText &menu : MenuTexts) {
        for (int i = 0; i < menu.ItemCount; ++i, ++next) {
            if (next == id) {
                command = menu.Items[i].Command;
                return true;
            }
        }
    }
    return false;
}

// Menu items of the main window (WM_COMMAND identifiers), by name for the test driver.
enum TMainMenuItem : int
{
    IdN2 = MenuItemId(TCommand::ApplicationClose), // ファイル → 終了
    IdN5 = MenuItemId(TCommand::ListAdd),          // 編集 → 追加
    IdN6 = MenuItemId(TCommand::ListEdit),         // 編集 → 変更
    IdN7 = MenuItemId(TCommand::ListDelete),       // 編集 → 削除
    IdWakeOnLan1 = MenuItemId(TCommand::WakeOnLan) // 操作 → WakeOnLan
};
static_assert(IdN2 == 201 && IdN5 == 202 && IdN6 == 203 && IdN7 == 204 && IdWakeOnLan1 == 205);

// Children of the entry dialog. OK and Cancel are IDOK (1) and IDCANCEL (2).
enum TInputFormControl : int
{
    IdComputerNameEdit = 301,
    IdMacEdit1 = 302, // IdMacEdit1 + i for the field of byte i (0..5)
    IdMacEdit6 = 307,
    IdLabel1 = 311,
    IdLabel2 = 312,
    IdLabel3 = 313, // IdLabel3..IdLabel7: the separators ":", ":", "-", ":", ":"
    IdLabel7 = 317,
};
