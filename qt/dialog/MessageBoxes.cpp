/*
 * Shows a box with a single OK button and waits for it to close, blocking either the whole
 * application or only the parent's window.
 */
#include "qt/dialog/MessageBoxes.h"

void TQtMessageBoxes::Show(QWidget *parent, const QString &caption, const QString &text,
                           QMessageBox::Icon icon, bool applicationModal)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowModality(applicationModal ? Qt::ApplicationModal : Qt::WindowModal);
    box.exec();
}
