#include "qt/mainwindow/ComputerListBox.h"
#include "qt/mainwindow/PellmoraUnit1.h"
#include "qt/startup/DeferredIcons.h"
#include "tests/support/RecordingSender.h"
#include "tests/support/qt/RecordingBoxes.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

// The menu bar from the keyboard, with the style the program starts with: Alt pressed and released
// alone highlights the first menu title, F10 opens the first menu, and the arrow keys then go
// through the menus, not the list.
class tst_MenuKeys : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TForm1> FForm;

    QMenuBar *Bar() const { return FForm->findChild<QMenuBar *>(QStringLiteral("MainMenu1")); }
    QMenu *Menu(const char *name) const { return FForm->findChild<QMenu *>(QString::fromLatin1(name)); }
    TComputerListBox *List() const
    {
        return FForm->findChild<TComputerListBox *>(QStringLiteral("ListBox1"));
    }
    static QWidget *Focus() { return QApplication::focusWidget(); }
    // A menu title as the menu bar draws it now.
    QImage Title(const char *menu) const
    {
        return Bar()->grab(Bar()->actionGeometry(Menu(menu)->menuAction())).toImage();
    }

private slots:
    void initTestCase()
    {
        // Fusion, the style Qt gives an X11 desktop without a platform theme, leaves Alt to the
        // program; the offscreen platform would pick the Windows style, which does it anyway.
        QApplication::setStyle(QStringLiteral("Fusion"));
        UseStyleWithDeferredIcons();
    }

    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        const QString path = FDir->filePath(QStringLiteral("pellmora.INI"));
        QVERIFY(QFile::copy(QStringLiteral(PELLMORA_TEST_DATA "/three.INI"), path));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        FForm = std::make_unique<TForm1>([] { return std::make_unique<TRecordingSender>(0); },
                                         std::make_shared<TRecordingBoxes>(),
                                         [path] { return std::filesystem::path(path.toStdString()); });
        FForm->show();
        FForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
        QCOMPARE(List()->Count(), 3);
        QCOMPARE(Focus(), List());
    }

    void cleanup()
    {
        while (QWidget *const popup = QApplication::activePopupWidget())
            popup->close();
        FForm.reset();
        FDir.reset();
    }

    void altAloneHighlightsTheFirstMenuTitle()
    {
        const QImage before = Title("N1");
        QTest::keyPress(Focus(), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(Focus(), Qt::Key_Alt, Qt::NoModifier);
        QCOMPARE(Bar()->activeAction(), Menu("N1")->menuAction());
        QVERIFY(!Menu("N1")->isVisible());
        // The title shows it: drawn otherwise than before, and the other titles as they were.
        QVERIFY(Title("N1") != before);
        const QImage second = Title("N3");
        // The arrows go along the titles, Down opens the one highlighted.
        QTest::keyClick(Focus(), Qt::Key_Right);
        QCOMPARE(Bar()->activeAction(), Menu("N3")->menuAction());
        QVERIFY(Title("N3") != second);
        QCOMPARE(Title("N1"), before);
        QTest::keyClick(Focus(), Qt::Key_Down);
        QTRY_VERIFY(Menu("N3")->isVisible());
        QCOMPARE(List()->SelectedCount(), 0);
    }

    void altAgainOrEscapeLeavesTheMenuBar()
    {
        QTest::keyPress(Focus(), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(Focus(), Qt::Key_Alt, Qt::NoModifier);
        QCOMPARE(Bar()->activeAction(), Menu("N1")->menuAction());
        QTest::keyClick(Focus(), Qt::Key_Escape);
        QCOMPARE(Bar()->activeAction(), nullptr);
        QCOMPARE(Focus(), List());
        // Down now moves in the list again.
        QTest::keyClick(Focus(), Qt::Key_Down);
        QCOMPARE(List()->SelectedCount(), 1);
    }

    void f10OpensTheFirstMenu()
    {
        QTest::keyClick(Focus(), Qt::Key_F10);
        QTRY_VERIFY(Menu("N1")->isVisible());
        QCOMPARE(Bar()->activeAction(), Menu("N1")->menuAction());
        // Down goes to the menu's item; the list's selection stays as it was.
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Down);
        QCOMPARE(Menu("N1")->activeAction(), FForm->findChild<QAction *>(QStringLiteral("N2")));
        QCOMPARE(List()->SelectedCount(), 0);
        // Right opens the next menu.
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
        QTRY_VERIFY(Menu("N3")->isVisible());
        QCOMPARE(List()->SelectedCount(), 0);
    }
};

QTEST_MAIN(tst_MenuKeys)
#include "tst_menukeys.moc"
