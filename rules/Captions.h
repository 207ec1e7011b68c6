#pragma once

// Every fixed text the windows show, UTF-8. Both front ends take their captions from here, so the
// two programs read alike to the letter. There is no translation layer: these are the texts.

// The application's title: the main window's caption and the default error box's caption.
inline constexpr const char *ApplicationTitle = "Pellmora";

// The commands of the main window, in the order of its action list. Name is the action's
// component name, Caption what its button and menu item show; Category groups the actions in the
// list and is never shown. Save and load are bound to no control: only show and close run them.
enum class TCommand
{
    ApplicationClose,
    WakeOnLan,
    ListAdd,
    ListDelete,
    ListEdit,
    SaveSetting,
    LoadSetting
};
inline constexpr int CommandCount = 7;

struct TCommandText
{
    TCommand Command;
    const char *Name;
    const char *Caption;
    const char *Category;
};

inline constexpr TCommandText CommandTexts[CommandCount] = {
    {TCommand::ApplicationClose, "ApplicationCloseAction", "終了", "ファイル"},
    {TCommand::WakeOnLan, "WakeOnLanAction", "WakeOnLan", "操作"},
    {TCommand::ListAdd, "ListAddAction", "追加", "編集"},
    {TCommand::ListDelete, "ListDeleteAction", "削除", "編集"},
    {TCommand::ListEdit, "ListEditAction", "変更", "編集"},
    {TCommand::SaveSetting, "SaveSettingAction", "設定保存", "ファイル"},
    {TCommand::LoadSetting, "LoadSettingAction", "設定読込", "ファイル"},
};

// The entry for one command.
constexpr const TCommandText &CommandText(TCommand command)
{
    return CommandTexts[static_cast<int>(command)];
}

// The menu bar, left to right, each menu's items top to bottom. An item shows its command's caption.
struct TMenuItemText
{
    const char *Name;
    TCommand Command;
};

struct TMenuText
{
    const char *Name;
    const char *Caption;
    const TMenuItemText *Items;
    int ItemCount;
};

inline constexpr TMenuItemText FileMenuItems[] = {{"N2", TCommand::ApplicationClose}};
inline constexpr TMenuItemText EditMenuItems[] = {
    {"N5", TCommand::ListAdd}, {"N6", TCommand::ListEdit}, {"N7", TCommand::ListDelete}};
inline constexpr TMenuItemText OperationMenuItems[] = {{"WakeOnLan1", TCommand::WakeOnLan}};

inline constexpr TMenuText MenuTexts[] = {
    {"N1", "ファイル", FileMenuItems, 1},
    {"N3", "編集", EditMenuItems, 3},
    {"N4", "操作", OperationMenuItems, 1},
};

// The main window's buttons in tab order (the list sits between Button1 and Button2), and the
// command each is bound to.
struct TButtonText
{
    const char *Name;
    TCommand Command;
};

inline constexpr TButtonText ButtonTexts[] = {
    {"Button1", TCommand::WakeOnLan},
    {"Button2", TCommand::ListAdd},
    {"Button3", TCommand::ListEdit},
    {"Button4", TCommand::ListDelete},
};

// The entry dialog. Its laid-out caption; the add and change commands replace it before showing
// with AddDialogCaption or EditDialogCaption.
inline constexpr const char *InputFormCaption = "ＰＣ情報";
inline constexpr const char *AddDialogCaption = "追加";
inline constexpr const char *EditDialogCaption = "変更";
inline constexpr const char *ComputerNameLabel = "Computer Name";
inline constexpr const char *MacAddressLabel = "MAC address";
// Between the six octet fields: colons, and a hyphen between the third and the fourth.
inline constexpr const char *OctetSeparators[5] = {":", ":", "-", ":", ":"};
inline constexpr const char *OkButtonCaption = "OK";
inline constexpr const char *CancelButtonCaption = "Cancel";

// The dialog's refusal box (see CheckEntry in rules/EntryCheck.h): a plain box, no icon, one OK.
inline constexpr const char *InputErrorCaption = "入力エラー";
inline constexpr const char *ComputerNameMissingMessage = "Computer Nameを入力してください";
inline constexpr const char *MacAddressMissingMessage = "Mac Addressを入力してください";

// The box for an error that ends start-up (see StartupErrorText in rules/ErrorText.h).
inline constexpr const char *StartupErrorCaption = "アプリケーション エラー";
