#pragma once

#include "commands/MainWindowView.h"
#include "core/Bytes.h"

#include <QDialog>

#include <string>

class IMessageBoxes;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

// The modal dialog that takes a computer's name and its six MAC octets.
class TInputForm : public QDialog, public IEntryDialog
{
    Q_OBJECT
public:
    // boxes shows the "入力エラー" messages; it must outlive the dialog. The fields follow the rules of
    // rules/OctetFields.h and rules/EntryCheck.h; what stays here is how Qt carries them out.
    TInputForm(QWidget *owner, IMessageBoxes &boxes);
    ~TInputForm() override;

    void SetCaption(const std::string &caption) override;
    // The name field's text exactly as it stands (not trimmed), UTF-8.
    std::string GetComputerName() const override;
    void SetComputerName(const std::string &name) override;
    // Exactly 6 bytes, one per octet field (OctetTextsToMac).
    TBytes GetMacAddress() const override;
    // Fills the octet fields with the first six bytes; fields past the end stay empty
    // (MacToOctetTexts).
    void SetMacAddress(const TBytes &mac) override;

    // exec() returns QDialog::Accepted for OK and QDialog::Rejected for Cancel; ShowModal() is
    // true for Accepted.
    bool ShowModal() override;

    // Runs the close check before a close with Accepted; a refused check keeps the dialog open.
    void done(int result) override;
    // Centres the dialog over its owner when it is shown.
    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormCloseQuery(QObject *Sender, bool &CanClose);
    // True when the typed key may reach the octet field.
    bool MacEditKeyPress(QObject *Sender, const QKeyEvent *Key) const;
    void MacEditChange(QObject *Sender);

    QLineEdit *MacEdit(int index) const;
    void CentreOverOwner();
    void FocusControl(QWidget *control);

    QLabel *const Label1;
    QLineEdit *const ComputerNameEdit;
    QLabel *const Label2;
    QLineEdit *const MacEdit1;
    QLineEdit *const MacEdit2;
    QLineEdit *const MacEdit3;
    QLineEdit *const MacEdit4;
    QLineEdit *const MacEdit5;
    QLineEdit *const MacEdit6;
    QLabel *const Label3;
    QLabel *const Label4;
    QLabel *const Label5;
    QLabel *const Label6;
    QLabel *const Label7;
    QPushButton *const OkButton;
    QPushButton *const CancelButton;

    IMessageBoxes &FBoxes;
};

// The dialog from its creation to its destruction; null otherwise.
extern TInputForm *InputForm;
