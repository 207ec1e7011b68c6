#pragma once

#include "qt/common/MessageBoxes.h"

#include <QList>
#include <QString>

class QWidget;

// One message box as the program asked for it.
struct TShownBox
{
    QWidget *Parent = nullptr;
    QString Caption;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    bool ApplicationModal = false;
    // Whether the parent's window was on the screen (exposed) when the box opened.
    bool ParentOnScreen = false;
    // A question (Ask) rather than a box with OK.
    bool Question = false;
};

// Answers every box at once, as if OK were pressed, every question with Answer, and keeps what was
// asked, in order.
class TRecordingBoxes : public IMessageBoxes
{
public:
    void Show(QWidget *parent, const QString &caption, const QString &text, QMessageBox::Icon icon,
              bool applicationModal) override;
    QMessageBox::StandardButton Ask(QWidget *parent, const QString &caption, const QString &text,
                                    QMessageBox::Icon icon, bool applicationModal) override;

    QList<TShownBox> Boxes;
    QMessageBox::StandardButton Answer = QMessageBox::Cancel;
};
