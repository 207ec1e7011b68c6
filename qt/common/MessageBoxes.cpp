#include "qt/common/MessageBoxes.h"

#include <QAbstractButton>

void TQtMessageBoxes::Show(QWidget *parent, const QString &caption, const QString &text,
                           QMessageBox::Icon icon, bool applicationModal)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowModality(applicationModal ? Qt::ApplicationModal : Qt::WindowModal);
    box.exec();
}

QMessageBox::StandardButton IMessageBoxes::Ask(QWidget *, const QString &, const QString &, QMessageBox::Icon,
                                               bool)
{
    return QMessageBox::No;
}

QMessageBox::StandardButton TQtMessageBoxes::Ask(QWidget *parent, const QString &caption, const QString &text,
                                                 QMessageBox::Icon icon, bool applicationModal)
{
    QMessageBox box(icon, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowModality(applicationModal ? Qt::ApplicationModal : Qt::WindowModal);
    // As Windows labels them on a Japanese system, whatever Qt's translation would say.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("はい"));
    box.button(QMessageBox::No)->setText(QStringLiteral("いいえ"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::No;
}
