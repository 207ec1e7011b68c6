/*
 * Clicks a row at the centre of its column-0 rectangle, sent to the viewport, which receives the
 * view's mouse input.
 */
#include "tests/support/qt/QtTestHelpers.h"

#include <QAbstractItemView>
#include <QTest>

void ClickRow(QAbstractItemView *list, int row, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                      list->visualRect(list->model()->index(row, 0)).center());
}
