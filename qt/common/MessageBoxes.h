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
    // applicationModal blocks every window of the program, otherwise only the parent's.
    virtual void Show(QWidget *parent, const QString &caption, const QString &text, QMessageBox::Icon icon,
                      bool applicationModal) = 0;
    // A modal question with Yes and No, No the default (also for Escape and the close box); returns
    // QMessageBox::Yes or QMessageBox::No. Boxes that can't ask answer No, so nothing is overwritten.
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
