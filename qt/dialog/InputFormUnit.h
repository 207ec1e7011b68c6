#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <cstdint>

class IMessageBoxes;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

// The modal dialog that takes a computer's name and its six MAC octets.
class TInputForm : public QDialog
{
    Q_OBJECT
public:
    // boxes shows the "入力エラー" messages; it must outlive the dialog.
    TInputForm(QWidget *owner, IMessageBoxes &boxes);
    ~TInputForm() override;

    // The name field's text exactly as it stands (not trimmed).
    QString GetComputerName() const;
    void SetComputerName(const QString &name);
    // Exactly 6 bytes, one per octet field.
    QByteArray GetMacAddress() const;
    // Fills the octet fields with the first six bytes; fields past the end stay empty.
    void SetMacAddress(const QByteArray &mac);

    // exec() returns QDialog::Accepted for OK and QDialog::Rejected for Cancel.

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

// The dialog while a command uses it; null otherwise. A dialog clears it when destroyed.
extern TInputForm *InputForm;

// One octet field's text as a byte: two hex digits, either case, high nibble first; characters
// after the second are ignored. Reading stops at the first non-hex character, so a single digit
// ("a") gives its own value (0x0A) and a text without a leading hex digit (or empty) gives 0.
std::uint8_t HexOctetToByte(const QString &text);
