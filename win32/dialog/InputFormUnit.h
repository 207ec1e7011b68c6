#pragma once

#include "commands/MainWindowView.h"
#include "core/Bytes.h"
#include "rules/Layout.h"

#include "win32/common/Windows.h"

#include <array>
#include <string>

// The modal dialog that takes a computer's name and its six MAC octets, owned by the main window.
// The fields follow rules/OctetFields.h and rules/EntryCheck.h; this is how Win32 carries them out.
//
//   TInputForm dialog(owner, instance);
//   dialog.SetCaption(...); dialog.SetComputerName(...); dialog.SetMacAddress(...);
//   if (dialog.ShowModal()) { dialog.GetComputerName(); dialog.GetMacAddress(); }
class TInputForm : public IEntryDialog
{
public:
    // Creates the dialog hidden, laid out for the owner's DPI. Throws EOutOfResources when the
    // window can't be created.
    TInputForm(HWND owner, HINSTANCE instance);
    ~TInputForm() override;
    TInputForm(const TInputForm &) = delete;
    TInputForm &operator=(const TInputForm &) = delete;

    static void RegisterWindowClass(HINSTANCE instance);

    HWND Handle() const { return FHandle; }

    void SetCaption(const std::string &caption) override;
    // The name field's text exactly as it stands (not trimmed), UTF-8.
    std::string GetComputerName() const override;
    void SetComputerName(const std::string &name) override;
    // Exactly 6 bytes, one per octet field (OctetTextsToMac).
    TBytes GetMacAddress() const override;
    // The first six bytes into the octet fields; fields past the end stay empty (MacToOctetTexts).
    void SetMacAddress(const TBytes &mac) override;

    // Centres the dialog over its owner, shows it with the owner disabled and runs its own message
    // loop until it closes: true for OK. The dialog is hidden afterwards, its texts intact.
    bool ShowModal() override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR self);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void ApplyDpi(unsigned dpi);
    // Keys the dialog takes before any control: Enter, Escape, Tab. True when taken.
    bool DialogKey(const MSG &msg);
    void UpdateDefaultButton();
    void CentreOverOwner();

    // The close attempt with this result; the close check may refuse it.
    void TryClose(int result);
    void FormCloseQuery(bool &CanClose);
    // Whether a typed character may reach an octet field.
    bool MacEditKeyPress(wchar_t Key) const;
    void MacEditChange(HWND Sender);
    // Whether an octet field takes a typed character or a paste as it holds its text now.
    static bool MacEditTakesInput(HWND Sender);
    void FocusControl(HWND control);
    // Remembers the focused control, for the dialog's next activation.
    void RememberFocus();
    HWND FieldHandle(int field) const;
    void ShowError(const std::exception &error);

    const HWND FOwner;
    const HINSTANCE FInstance;
    HWND FHandle = nullptr;
    HFONT FFont = nullptr;
    unsigned FDpi = 96;
    // What the design sizes scale by at FDpi: FFont's text height (rules/Layout.h).
    TLayoutScale FScale;
    int FPendingResult = 0;
    int FModalResult = 0;
    bool FOkIsDefault = true;
    // The control that had the focus when the dialog was last deactivated or showed a box.
    HWND FFocus = nullptr;

    HWND Label1 = nullptr;
    HWND ComputerNameEdit = nullptr;
    HWND Label2 = nullptr;
    std::array<HWND, 6> MacEdits{};   // MacEdit1..MacEdit6
    std::array<HWND, 5> Separators{}; // Label3..Label7
    HWND OkButton = nullptr;
    HWND CancelButton = nullptr;
};

// The dialog from its creation to its destruction; null otherwise.
extern TInputForm *InputForm;
