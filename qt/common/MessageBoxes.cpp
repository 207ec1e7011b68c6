#include "qt/common/MessageBoxes.h"

#include <QAbstractButton>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

namespace {

// A box stands over the window it belongs to; before that window is on the screen (the load's
// report at the first show, whose show event runs before the window is mapped) it would stand
// where the window is not yet, in the screen's corner, so it goes to the middle of the screen as a
// box of no window does.
QWidget *Owner(QWidget *parent)
{
    const QWindow *const shown = parent ? parent->window()->windowHandle() : nullptr;
    return shown && shown->isVisible() ? parent : nullptr;
}

// A box of no window stands in the middle of the screen. Qt's own placement allows for a frame it
// guesses (10 by 40 pixels), which leaves the box off centre where the frame differs or there is
// none.
class TBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        if (!parentWidget() && !event->spontaneous())
            move(screen()->availableGeometry().center() - rect().center());
    }
};

} // namespace

void TQtMessageBoxes::Show(QWidget *parent, const QString &caption, const QString &text,
                           QMessageBox::Icon icon, bool applicationModal)
{
    TBox box(icon, caption, text, QMessageBox::Ok, Owner(parent));
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowModality(applicationModal ? Qt::ApplicationModal : Qt::WindowModal);
    box.exec();
}

QMessageBox::StandardButton IMessageBoxes::Ask(QWidget *, const QString &, const QString &, QMessageBox::Icon,
                                               bool)
{
    return QMessageBox::Cancel;
}

QMessageBox::StandardButton TQtMessageBoxes::Ask(QWidget *parent, const QString &caption, const QString &text,
                                                 QMessageBox::Icon icon, bool applicationModal)
{
    TBox box(icon, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, Owner(parent));
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowModality(applicationModal ? Qt::ApplicationModal : Qt::WindowModal);
    // As Windows labels them on a Japanese system, whatever Qt's translation would say.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("はい"));
    box.button(QMessageBox::No)->setText(QStringLiteral("いいえ"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return QMessageBox::Yes;
    case QMessageBox::No:
        return QMessageBox::No;
    default:
        return QMessageBox::Cancel;
    }
}
