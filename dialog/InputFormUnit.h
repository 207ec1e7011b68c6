#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <cstdint>

class IMessageBoxes;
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
};

// The dialog while a command uses it; null otherwise.
extern TInputForm *InputForm;

// One octet field's text as a byte: two hex digits, either case, high nibble first.
std::uint8_t HexOctetToByte(const QString &text);
