#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// Every message box of the program goes through one of these, so tests can answer and record them.
class IMessageBoxes
{
public:
    virtual ~IMessageBoxes() = default;
    // A modal box with a single OK button; returns once it is dismissed. NoIcon for a plain box.
    // applicationModal blocks every window of the program, otherwise only the parent's. A box
    // whose parent is not on the screen yet stands in the middle of the screen.
    virtual void Show(QWidget *parent, const QString &caption, const QString &text, QMessageBox::Icon icon,
                      bool applicationModal) = 0;
    // A modal question with Yes, No and Cancel, Cancel the default (also for Escape and the close
    // box); returns QMessageBox::Yes, No or Cancel. Boxes that can't ask answer Cancel, so nothing
    // is overwritten or dropped.
    virtual QMessageBox::StandardButton Ask(QWidget *parent, const QString &caption, const QString &text,
                                            QMessageBox::Icon icon, bool applicationModal);
};

// The real boxes.
class TQtMessageBoxes : public IMessageBoxes
{
public:
    void Show(QWidget *parent, const QString &caption, const QString &text, QMessageBox::Icon icon,
              bool applicationModal) override;
    QMessageBox::StandardButton Ask(QWidget *parent, const QString &caption, const QString &text,
                                    QMessageBox::Icon icon, bool applicationModal) override;
};
