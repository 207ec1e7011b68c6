#pragma once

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

// Menu items of the main window (WM_COMMAND identifiers).
enum TMainMenuItem : int
{
    IdN2 = 201,         // ファイル → 終了
    IdN5 = 202,         // 編集 → 追加
    IdN6 = 203,         // 編集 → 変更
    IdN7 = 204,         // 編集 → 削除
    IdWakeOnLan1 = 205, // 操作 → WakeOnLan
};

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
