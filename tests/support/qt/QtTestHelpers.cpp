#include "tests/support/qt/QtTestHelpers.h"

#include <QListWidget>
#include <QTest>

void ClickRow(QListWidget *list, int row, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                      list->visualItemRect(list->item(row)).center());
}
