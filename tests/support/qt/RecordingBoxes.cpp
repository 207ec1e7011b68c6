/*
 * Records each requested box instead of showing one. Ask records through Show, marks that entry as
 * a question and returns the preset Answer.
 */
#include "tests/support/qt/RecordingBoxes.h"

#include <QWidget>
#include <QWindow>

void TRecordingBoxes::Show(QWidget *parent, const QString &caption, const QString &text,
                           QMessageBox::Icon icon, bool applicationModal)
{
    // A null parent, or a parent whose window has no native handle yet, counts as not on screen.
    const QWindow *const window = parent ? parent->window()->windowHandle() : nullptr;
    Boxes.append({parent, caption, text, icon, applicationModal, window && window->isExposed()});
}

QMessageBox::StandardButton TRecordingBoxes::Ask(QWidget *parent, const QString &caption, const QString &text,
                                                 QMessageBox::Icon icon, bool applicationModal)
{
    Show(parent, caption, text, icon, applicationModal);
    Boxes.back().Question = true;
    return Answer;
}
