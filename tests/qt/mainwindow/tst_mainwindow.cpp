/*
 * Drives the main window through its buttons, menu items, list gestures and entry dialog, checking
 * which commands are enabled, which datagrams are sent, which message boxes appear and what ends
 * up in the settings file. init gives each test, and each data row, a fresh temporary directory
 * and settings path. Create builds the window with three things: a sender factory that records
 * every datagram, the shared recording message boxes, and a path callback that counts its calls.
 * Open copies a fixture and shows that window. A test that uses the entry dialog arms WithDialog
 * before the command that opens it, because that command blocks until the dialog closes. cleanup
 * destroys the window and checks that no global window pointer or visible top-level widget is left
 * behind.
 */
#include "core/Errors.h"
#include "qt/common/MessageBoxes.h"
#include "qt/dialog/InputFormUnit.h"
#include "qt/mainwindow/ComputerListBox.h"
#include "qt/mainwindow/PellmoraUnit1.h"
#include "settings/Settings.h"
#include "tests/support/RecordingSender.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLists.h"
#include "tests/support/qt/QtTestHelpers.h"
#include "tests/support/qt/RecordingBoxes.h"
#include "wol/UdpClient.h"
#include "wol/WakeOnLan.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <filesystem>

class tst_MainWindow : public QObject
{
    Q_OBJECT

private:
    // Owns the per-test directory; resetting it in cleanup removes the settings file with it.
    std::unique_ptr<QTemporaryDir> FDir;
    QString FSettingsPath;
    // Counts calls to the window's path callback. A save asks for the path, so a test can tell
    // from this count whether a close wrote anything.
    int FPathRequests = 0;
    // Shared with every window created; records each box shown and supplies the answer that
    // question boxes return.
    std::shared_ptr<TRecordingBoxes> FBoxes;
    // What the window's sender saw; replaced by every window created.
    std::shared_ptr<const TSendLog> FSent;
    std::unique_ptr<TForm1> FForm;

    std::filesystem::path Path() const { return FSettingsPath.toStdString(); }
    // Raw bytes of the settings file, for checks that a close left it byte-for-byte unchanged.
    QByteArray FileBytes() const { return QByteArray::fromStdString(ReadFile(Path())); }
    // Computer names as a fresh load reads them back from the file, in file order.
    QStringList Stored() const { return QStrings(StoredNames(Path())); }

    void UseFixture(const QString &name)
    {
        // QFile::copy carries the source's permissions over, so owner read and write are set
        // explicitly; later saves, removals and replacement by a directory depend on that.
        QVERIFY(QFile::copy(QStringLiteral(PELLMORA_TEST_DATA "/") + name, FSettingsPath));
        QVERIFY(QFile::setPermissions(FSettingsPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    // failAt: the send that fails, counting from 1 (see TRecordingSender); 0 for none.
    TForm1 *Create(int failAt = 0)
    {
        // The factory runs whenever the window asks for a sender. Each run points FSent at the new
        // sender's log, so FSent always reflects the most recently created sender. failAt is
        // captured by value because the factory may run after Create has returned.
        FForm = std::make_unique<TForm1>(
            [this, failAt]() -> std::unique_ptr<IDatagramSender> {
                auto sender = std::make_unique<TRecordingSender>(failAt);
                FSent = sender->Log();
                return sender;
            },
            FBoxes,
            [this] {
                ++FPathRequests;
                return Path();
            });
        return FForm.get();
    }
    // With no fixture the settings path is left as it is: either no file at all, or whatever an
    // earlier window in the same test saved there.
    TForm1 *Open(const QString &fixture = QString(), int failAt = 0)
    {
        if (!fixture.isEmpty())
            UseFixture(fixture);
        Create(failAt);
        FForm->show();
        // A window that never gets exposed only causes a warning; the test still continues.
        if (!QTest::qWaitForWindowExposed(FForm.get()))
            qWarning("window not exposed");
        return FForm.get();
    }
    TComputerListBox *List() const
    {
        return FForm->findChild<TComputerListBox *>(QStringLiteral("ListBox1"));
    }
    // Looks up commands, buttons and menu items by object name; a wrong name gives null and the
    // calling check crashes instead of failing.
    QAction *Action(const char *name) const { return FForm->findChild<QAction *>(QString::fromLatin1(name)); }
    QPushButton *Button(const char *name) const
    {
        return FForm->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    // Forwards to the global helper; the :: is needed because this member hides it.
    void ClickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ::ClickRow(List(), row, modifiers);
    }
    // Wake, change, delete: enabled, on the buttons and the menu items alike.
    void CheckStates(bool wake, bool edit, bool remove)
    {
        QCOMPARE(Action("WakeOnLanAction")->isEnabled(), wake);
        QCOMPARE(Action("ListEditAction")->isEnabled(), edit);
        QCOMPARE(Action("ListDeleteAction")->isEnabled(), remove);
        QCOMPARE(Button("Button1")->isEnabled(), wake);
        QCOMPARE(Button("Button3")->isEnabled(), edit);
        QCOMPARE(Button("Button4")->isEnabled(), remove);
        QCOMPARE(Action("WakeOnLan1")->isEnabled(), wake);
        QCOMPARE(Action("N6")->isEnabled(), edit);
        QCOMPARE(Action("N7")->isEnabled(), remove);
        QVERIFY(Action("ListAddAction")->isEnabled() && Button("Button2")->isEnabled() &&
                Action("N5")->isEnabled());
        QVERIFY(Action("ApplicationCloseAction")->isEnabled() && Action("N2")->isEnabled());
    }
    // Runs body on the entry dialog once a command has opened it.
    void WithDialog(std::function<void(TInputForm *)> body)
    {
        auto *const timer = new QTimer(this);
        timer->setInterval(10);
        connect(timer, &QTimer::timeout, this, [timer, body] {
            auto *const dialog = qobject_cast<TInputForm *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            body(dialog);
        });
        timer->start();
    }
    // Re-reads the focus widget before each character, so any focus move the dialog makes between
    // keystrokes is followed.
    static void TypeInto(TInputForm *dialog, const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClicks(dialog->focusWidget(), QString(c));
    }
    // Select-all before typing makes the new text replace the old. An empty name types nothing, so
    // the name is kept but left selected. The hex string is cut into six 2-character chunks, so
    // "001b2c3d4e5f" goes in as 00, 1b, 2c, 3d, 4e, 5f into MacEdit1 through MacEdit6.
    static void Fill(TInputForm *dialog, const QString &name, const QString &hex)
    {
        auto *const nameEdit = dialog->findChild<QLineEdit *>(QStringLiteral("ComputerNameEdit"));
        nameEdit->setFocus();
        nameEdit->selectAll();
        QTest::keyClicks(nameEdit, name);
        for (int i = 0; i < 6; ++i) {
            auto *const octet = dialog->findChild<QLineEdit *>(QStringLiteral("MacEdit%1").arg(i + 1));
            octet->setFocus();
            octet->selectAll();
            QTest::keyClicks(octet, hex.mid(2 * i, 2));
        }
    }
    static void Press(TInputForm *dialog, const char *buttonName)
    {
        QTest::mouseClick(dialog->findChild<QPushButton *>(QString::fromLatin1(buttonName)), Qt::LeftButton);
    }

private slots:
    // Runs before every test function and every data row, so no file, count, box record or send
    // log carries over between them.
    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        FSettingsPath = FDir->filePath(QStringLiteral("pellmora.INI"));
        FPathRequests = 0;
        FBoxes = std::make_shared<TRecordingBoxes>();
        // A fresh empty log stands in until the first sender is created, so checks on FSent never
        // dereference null.
        FSent = std::make_shared<TSendLog>();
    }
    void cleanup()
    {
        // The window is destroyed first; the next two checks then confirm that destroying it left
        // both globals null.
        FForm.reset();
        QCOMPARE(Form1, nullptr);
        QCOMPARE(InputForm, nullptr);
        // Any window or box still visible at this point fails the test and is reported by its
        // object name.
        for (QWidget *const widget : QApplication::topLevelWidgets())
            QVERIFY2(!widget->isVisible(), qPrintable(widget->objectName()));
        FDir.reset();
    }

    // One row per command: its action's object name, caption and category, the push button showing
    // it (empty if none), and the menu and menu item that carry it (both empty if it has no menu
    // item).
    void actionsAndTheirControls_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("menuItem");
        QTest::addRow("close") << "ApplicationCloseAction" << QStringLiteral("終了")
                               << QStringLiteral("ファイル") << ""
                               << "N1"
                               << "N2";
        QTest::addRow("wake") << "WakeOnLanAction"
                              << "WakeOnLan" << QStringLiteral("操作") << "Button1"
                              << "N4"
                              << "WakeOnLan1";
        QTest::addRow("add") << "ListAddAction" << QStringLiteral("追加") << QStringLiteral("編集")
                             << "Button2"
                             << "N3"
                             << "N5";
        QTest::addRow("delete") << "ListDeleteAction" << QStringLiteral("削除") << QStringLiteral("編集")
                                << "Button4"
                                << "N3"
                                << "N7";
        QTest::addRow("change") << "ListEditAction" << QStringLiteral("変更") << QStringLiteral("編集")
                                << "Button3"
                                << "N3"
                                << "N6";
        QTest::addRow("save") << "SaveSettingAction" << QStringLiteral("設定保存")
                              << QStringLiteral("ファイル") << ""
                              << ""
                              << "";
        QTest::addRow("load") << "LoadSettingAction" << QStringLiteral("設定読込")
                              << QStringLiteral("ファイル") << ""
                              << ""
                              << "";
    }
    void actionsAndTheirControls()
    {
        QFETCH(QString, action);
        QFETCH(QString, caption);
        QFETCH(QString, category);
        QFETCH(QString, button);
        QFETCH(QString, menu);
        QFETCH(QString, menuItem);
        Create();
        auto *const command = FForm->findChild<QAction *>(action);
        QVERIFY(command);
        QCOMPARE(command->text(), caption);
        QCOMPARE(command->property("category").toString(), category);
        QVERIFY(command->isEnabled());
        QVERIFY(command->shortcuts().isEmpty());
        // The tooltip is accepted either empty or equal to the caption.
        QVERIFY(command->toolTip() == caption || command->toolTip().isEmpty());
        QVERIFY(command->statusTip().isEmpty());
        if (!button.isEmpty()) {
            auto *const pushButton = FForm->findChild<QPushButton *>(button);
            QCOMPARE(pushButton->text(), caption);
            QCOMPARE(pushButton->accessibleName(), caption);
            QVERIFY(pushButton->shortcut().isEmpty());
            // No button may be the default button, so Enter only presses the button that has focus
            // (see enterPressesTheFocusedButton).
            QVERIFY(!pushButton->isDefault() && !pushButton->autoDefault());
        }
        if (!menu.isEmpty()) {
            auto *const item = FForm->findChild<QAction *>(menuItem);
            QVERIFY(item);
            QCOMPARE(item->text(), caption);
            QVERIFY(item->shortcuts().isEmpty());
            QVERIFY(FForm->findChild<QMenu *>(menu)->actions().contains(item));
        }
        // The action list holds every command in its order.
        QStringList names;
        // The action list's child actions must appear in exactly this order, whichever row is
        // under test.
        for (QAction *const each :
             FForm->findChild<QObject *>(QStringLiteral("ActionList1"))->findChildren<QAction *>())
            names.append(each->objectName());
        QCOMPARE(names, QStringList({"ApplicationCloseAction", "WakeOnLanAction", "ListAddAction",
                                     "ListDeleteAction", "ListEditAction", "SaveSettingAction",
                                     "LoadSettingAction"}));
    }

    void menuBarLayout()
    {
        Create();
        QCOMPARE(FForm->windowTitle(), QStringLiteral("Pellmora"));
        QMenuBar *const bar = FForm->findChild<QMenuBar *>(QStringLiteral("MainMenu1"));
        QVERIFY(bar);
        QStringList top;
        // Each top-level entry is written as "menu object name=text", for example "N1=ファイル", so
        // the menu names and captions are checked in order together.
        for (QAction *const each : bar->actions())
            top.append(each->menu()->objectName() + u'=' + each->text());
        QCOMPARE(top, QStringList({QStringLiteral("N1=ファイル"), QStringLiteral("N3=編集"),
                                   QStringLiteral("N4=操作")}));
        QStringList edit;
        for (QAction *const each : FForm->findChild<QMenu *>(QStringLiteral("N3"))->actions())
            edit.append(each->objectName());
        QCOMPARE(edit, QStringList({"N5", "N6", "N7"}));
        QCOMPARE(List()->accessibleName(), QStringLiteral("Computers"));
        QCOMPARE(List()->selectionMode(), QAbstractItemView::ExtendedSelection);
    }

    // Nothing is selected after loading, so wake is disabled. Triggering its menu item and
    // clicking its button must then send nothing.
    void disabledCommandRunsFromNoControl()
    {
        Open(QStringLiteral("three.INI"));
        QVERIFY(!Action("WakeOnLanAction")->isEnabled());
        Action("WakeOnLan1")->trigger();
        Button("Button1")->click();
        QVERIFY(FSent->Sent.empty());
    }

    // With no settings file the list is empty and all three selection commands are greyed. An
    // unmodified close must not create the file or show any box.
    void startWithoutSettingsFile()
    {
        Open();
        QCOMPARE(List()->Count(), 0);
        CheckStates(false, false, false);
        QCOMPARE(FForm->focusWidget(), List());
        QVERIFY(FForm->close());
        QVERIFY(!QFile::exists(FSettingsPath));
        QVERIFY(FBoxes->Boxes.isEmpty());
    }

    // Rows appear in file order with nothing selected. Waking one row sends three datagrams, and
    // an unmodified close leaves the file byte-identical.
    void startWithSettingsFile()
    {
        Open(QStringLiteral("three.INI"));
        const QByteArray before = FileBytes();
        QCOMPARE(List()->Count(), 3);
        QCOMPARE(QStringList({Utf8ToQString(List()->Text(0)), Utf8ToQString(List()->Text(1)),
                              Utf8ToQString(List()->Text(2))}),
                 QStringList({"Alpha", "Bravo", "Charlie"}));
        QCOMPARE(Hex(List()->Record(0)->MacAddress), QByteArray("001b213a4f5c"));
        QVERIFY(SelectedRows(*List()).empty());
        CheckStates(false, false, false);
        QCOMPARE(FForm->focusWidget(), List());
        ClickRow(0);
        Button("Button1")->click();
        QCOMPARE(int(FSent->Sent.size()), 3);
        QVERIFY(FForm->close());
        QCOMPARE(FileBytes(), before);
        QVERIFY(FBoxes->Boxes.isEmpty());
    }

    // A gesture list: "click N", "ctrl N", "shift N" (mouse), "down", "shift+down", "up", "type TEXT".
    void commandStatesFollowUserSelection_data()
    {
        QTest::addColumn<QStringList>("gestures");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("wake");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("remove");
        QTest::addRow("click") << QStringList{"click 0"} << QList<int>{0} << true << true << true;
        QTest::addRow("ctrl+click a second row")
            << QStringList{"click 0", "ctrl 2"} << QList<int>{0, 2} << true << false << true;
        QTest::addRow("ctrl+click both again") << QStringList{"click 0", "ctrl 2", "ctrl 0", "ctrl 2"}
                                               << QList<int>{} << false << false << false;
        QTest::addRow("shift+click") << QStringList{"click 1", "shift 3"} << QList<int>{1, 2, 3} << true
                                     << false << true;
        QTest::addRow("click after a range")
            << QStringList{"click 1", "shift 3", "click 2"} << QList<int>{2} << true << true << true;
        QTest::addRow("arrow") << QStringList{"click 0", "ctrl 2", "down"} << QList<int>{3} << true << true
                               << true;
        QTest::addRow("shift+arrow") << QStringList{"click 0", "shift+down"} << QList<int>{0, 1} << true
                                     << false << true;
        // In four.INI, typing "ch" jumps to the row starting with those letters (row 2); typing
        // "x" matches nothing and leaves the selection as it was.
        QTest::addRow("typing") << QStringList{"type ch"} << QList<int>{2} << true << true << true;
        QTest::addRow("typing after a range")
            << QStringList{"click 0", "shift 3", "type b"} << QList<int>{1} << true << true << true;
        QTest::addRow("typing without a match")
            << QStringList{"click 0", "ctrl 1", "type x"} << QList<int>{0, 1} << true << false << true;
        // A right click does nothing more.
        QTest::addRow("right click") << QStringList{"right 1"} << QList<int>{} << false << false << false;
        QTest::addRow("right click beside a selection")
            << QStringList{"click 0", "right 2"} << QList<int>{0} << true << true << true;
        QTest::addRow("right click into a range") << QStringList{"click 0", "shift 2", "right 1", "right 3"}
                                                  << QList<int>{0, 1, 2} << true << false << true;
    }
    void commandStatesFollowUserSelection()
    {
        QFETCH(QStringList, gestures);
        QFETCH(QList<int>, selected);
        QFETCH(bool, wake);
        QFETCH(bool, edit);
        QFETCH(bool, remove);
        Open(QStringLiteral("four.INI"));
        // Each gesture is split at the space: the first word is the kind, the second is a row
        // number or the text to type.
        for (const QString &gesture : gestures) {
            const QStringList parts = gesture.split(u' ');
            if (parts[0] == "click")
                ClickRow(parts[1].toInt());
            else if (parts[0] == "ctrl")
                ClickRow(parts[1].toInt(), Qt::ControlModifier);
            else if (parts[0] == "shift")
                ClickRow(parts[1].toInt(), Qt::ShiftModifier);
            else if (parts[0] == "down")
                QTest::keyClick(List(), Qt::Key_Down);
            else if (parts[0] == "shift+down")
                QTest::keyClick(List(), Qt::Key_Down, Qt::ShiftModifier);
            else if (parts[0] == "type")
                QTest::keyClicks(List(), parts[1]);
            else if (parts[0] == "right")
                QTest::mouseClick(List()->viewport(), Qt::RightButton, Qt::NoModifier,
                                  List()->visualRect(List()->model()->index(parts[1].toInt(), 0)).center());
        }
        QCOMPARE(QInts(SelectedRows(*List())), selected);
        CheckStates(wake, edit, remove);
    }

    // Both the main Return key and the keypad Enter must press the focused wake button and send
    // the three datagrams.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::addRow("Return") << int(Qt::Key_Return);
        QTest::addRow("Enter on the keypad") << int(Qt::Key_Enter);
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(int, key);
        Open(QStringLiteral("three.INI"));
        ClickRow(0);
        Button("Button1")->setFocus();
        QTest::keyClick(Button("Button1"), Qt::Key(key));
        QCOMPARE(int(FSent->Sent.size()), 3);
        QVERIFY(FBoxes->Boxes.isEmpty());
    }

    // Deleting rows 0 and 2 must keep the surviving records as the same objects, clear the
    // selection, and grey the commands. Closing from the menu item then saves what is left.
    void deleteRemovesSelectedRowsAndCloseSavesTheRest()
    {
        Open(QStringLiteral("four.INI"));
        TComputerInfo *const bravo = List()->Record(1);
        ClickRow(0);
        ClickRow(2, Qt::ControlModifier);
        Button("Button4")->click();
        QCOMPARE(List()->Count(), 2);
        QCOMPARE(Utf8ToQString(List()->Text(0)), QStringLiteral("Bravo"));
        QCOMPARE(Utf8ToQString(List()->Text(1)), QStringLiteral("Delta"));
        QCOMPARE(List()->Record(0), bravo);
        QVERIFY(SelectedRows(*List()).empty());
        CheckStates(false, false, false);
        Action("N2")->trigger();
        QVERIFY(!FForm->isVisible());
        QCOMPARE(Stored(), QStringList({"Bravo", "Delta"}));
    }

    // A shift-click range deletes every row. The close still writes a file, recording a count of
    // zero rather than leaving the old list in place.
    void deletingEveryRowWritesAnEmptyList()
    {
        Open(QStringLiteral("three.INI"));
        ClickRow(0);
        ClickRow(2, Qt::ShiftModifier);
        Action("N7")->trigger();
        QCOMPARE(List()->Count(), 0);
        QVERIFY(FForm->close());
        QVERIFY(Stored().isEmpty());
        QVERIFY(FileBytes().contains("ComputerCount=0"));
    }

    void closeSavesOnlyWhenModified_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<bool>("modify");
        QTest::addRow("close box, modified") << true << true;
        QTest::addRow("close box, unmodified") << true << false;
        QTest::addRow("menu, modified") << false << true;
        QTest::addRow("menu, unmodified") << false << false;
    }
    // The unmodified case runs wake instead of delete, so a command that does not edit the list is
    // shown not to count as a change. A save asks for the path exactly once; a close without
    // changes never asks.
    void closeSavesOnlyWhenModified()
    {
        QFETCH(bool, closeBox);
        QFETCH(bool, modify);
        Open(QStringLiteral("three.INI"));
        const QByteArray before = FileBytes();
        ClickRow(1);
        if (modify)
            Button("Button4")->click();
        else
            Button("Button1")->click();
        const int requestsBefore = FPathRequests;
        if (closeBox)
            QVERIFY(FForm->windowHandle()->close());
        else
            Action("N2")->trigger();
        QVERIFY(!FForm->isVisible());
        if (modify) {
            QCOMPARE(Stored(), QStringList({"Alpha", "Charlie"}));
            QCOMPARE(FPathRequests, requestsBefore + 1);
        } else {
            QCOMPARE(FileBytes(), before);
            QCOMPARE(FPathRequests, requestsBefore);
        }
    }

    // Row 0 is deleted, so the close must save, and the directory at the path makes that save
    // fail. The first attempt uses the window system's close and must be refused; the second uses
    // the menu item. Each attempt adds one critical, application-modal box naming the path, and
    // the window stays open with its two rows.
    void saveFailureKeepsTheWindowOpen()
    {
        Open(QStringLiteral("three.INI"));
        ClickRow(0);
        Button("Button4")->click();
        // A directory in the file's place can't be replaced by a file.
        QVERIFY(QFile::remove(FSettingsPath));
        QVERIFY(QDir().mkdir(FSettingsPath));

        for (int attempt = 1; attempt <= 2; ++attempt) {
            if (attempt == 1)
                QVERIFY(!FForm->windowHandle()->close());
            else
                Action("N2")->trigger();
            QCOMPARE(FBoxes->Boxes.size(), attempt);
            const TShownBox &box = FBoxes->Boxes.back();
            QCOMPARE(box.Caption, QStringLiteral("Pellmora"));
            QCOMPARE(box.Text, FSettingsPath + QStringLiteral(" に書き込めません."));
            QCOMPARE(box.Icon, QMessageBox::Critical);
            QVERIFY(box.ApplicationModal);
            QVERIFY(FForm->isVisible());
            QCOMPARE(List()->Count(), 2);
        }

        // The file the window read is gone now: the save asks before making a new one.
        QVERIFY(QDir().rmdir(FSettingsPath));
        // Removing the directory leaves no file at the path. The third box is the question asked
        // before creating a new file; answering yes lets the close finish and save.
        FBoxes->Answer = QMessageBox::Yes;
        QVERIFY(FForm->close());
        QCOMPARE(FBoxes->Boxes.size(), 3);
        QVERIFY(FBoxes->Boxes.back().Question);
        QCOMPARE(Stored(), QStringList({"Bravo", "Charlie"}));
    }

    // Another program writes the file between the load and the close: はい writes the list over
    // it, いいえ closes without writing, キャンセル keeps the window and the next close asks again.
    void changedFileAsksBeforeOverwriting_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addRow("はい saves the list") << int(QMessageBox::Yes);
        QTest::addRow("いいえ closes, keeping the other program's file") << int(QMessageBox::No);
        QTest::addRow("キャンセル keeps the window") << int(QMessageBox::Cancel);
    }
    // close returns false only for Cancel. Every answer shows exactly one warning question,
    // parented to the window. With No, the other program's content stays byte-for-byte; with
    // Cancel the window keeps its two rows.
    void changedFileAsksBeforeOverwriting()
    {
        QFETCH(int, answer);
        Open(QStringLiteral("three.INI"));
        ClickRow(0);
        Button("Button4")->click();
        const QByteArray other = "[Settings]\nComputerCount=1\n"
                                 "[ComputerInfo1]\nComputerName=Other\nMacAddress=02D0D0D0D0D0\n";
        QVERIFY(WriteFile(Path(), other.toStdString()));
        FBoxes->Answer = QMessageBox::StandardButton(answer);

        QCOMPARE(FForm->close(), answer != QMessageBox::Cancel);
        QCOMPARE(FBoxes->Boxes.size(), 1);
        const TShownBox &box = FBoxes->Boxes.front();
        QVERIFY(box.Question);
        QCOMPARE(box.Caption, QStringLiteral("Pellmora"));
        QCOMPARE(box.Text, FSettingsPath +
                               QStringLiteral(" は他のプログラムによって変更されています。上書きしますか？"));
        QCOMPARE(box.Icon, QMessageBox::Warning);
        QVERIFY(box.ApplicationModal);
        QCOMPARE(box.Parent, FForm.get());
        if (answer == QMessageBox::Yes) {
            QVERIFY(!FForm->isVisible());
            QCOMPARE(Stored(), QStringList({"Bravo", "Charlie"}));
            return;
        }
        QCOMPARE(FileBytes(), other);
        if (answer == QMessageBox::No) {
            QVERIFY(!FForm->isVisible());
            return;
        }
        QVERIFY(FForm->isVisible());
        QCOMPARE(List()->Count(), 2);
        // Still modified: the next close asks again, and Yes then saves the list.
        FBoxes->Answer = QMessageBox::Yes;
        QVERIFY(FForm->close());
        QCOMPARE(FBoxes->Boxes.size(), 2);
        QVERIFY(FBoxes->Boxes.back().Question);
        QCOMPARE(Stored(), QStringList({"Bravo", "Charlie"}));
    }

    // A save in the middle becomes the base that the next close compares against. The second
    // delete therefore saves without a "changed by another program" question, leaving only
    // Charlie.
    void eachSaveIsTheBaseOfTheNext()
    {
        Open(QStringLiteral("three.INI"));
        ClickRow(0);
        Button("Button4")->click();
        Action("SaveSettingAction")->trigger();
        ClickRow(0);
        Button("Button4")->click();
        QVERIFY(FForm->close());
        QVERIFY(FBoxes->Boxes.isEmpty());
        QCOMPARE(Stored(), QStringList({"Charlie"}));
    }

    // Names that a careless edge would cut, end early or lose a character of.
    void namesKeepEveryCharacterThroughSaveAndLoad_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("loaded");
        QString longName;
        // Builds "0123456789" repeated until the string is 100,000 characters long.
        for (int i = 0; longName.size() < 100000; ++i)
            longName += QString::number(i % 10);
        const QString withNul = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b");
        // Written whole; a load reads at most 2047 bytes of a value, as Windows' profile functions do.
        QTest::addRow("100,000 characters") << longName << longName << longName.left(2047);
        QTest::addRow("a NUL becomes a blank") << withNul << QStringLiteral("a b") << QStringLiteral("a b");
        QTest::addRow("U+FEFF first") << QStringLiteral("\uFEFFPC-01") << QStringLiteral("\uFEFFPC-01")
                                      << QStringLiteral("\uFEFFPC-01");
    }
    // The name is pasted from the clipboard, so the whole string, NUL included, reaches the field
    // in one step. Fill with an empty name only enters the address. The new row is appended as row
    // 3. The file must hold the stored form of the name in full, while a load cuts it to the
    // loaded form. The second Open re-reads the saved file.
    void namesKeepEveryCharacterThroughSaveAndLoad()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        Open(QStringLiteral("three.INI"));
        WithDialog([typed](TInputForm *dialog) {
            Fill(dialog, QString(), QStringLiteral("02e0e0e0e0e0"));
            auto *const name = dialog->findChild<QLineEdit *>(QStringLiteral("ComputerNameEdit"));
            QApplication::clipboard()->setText(typed);
            name->setFocus();
            name->selectAll();
            name->paste();
            Press(dialog, "OkButton");
        });
        Button("Button2")->click();
        QFETCH(QString, loaded);
        QCOMPARE(Utf8ToQString(List()->Text(3)), stored);
        QVERIFY(FForm->close());
        QVERIFY(FileBytes().contains("ComputerName=" + stored.toUtf8() + "\n"));
        QCOMPARE(Stored().value(3), loaded);

        Open();
        QCOMPARE(Utf8ToQString(List()->Text(3)), loaded);
        QCOMPARE(Utf8ToQString(List()->Record(3)->ComputerName), loaded);
        QVERIFY(FForm->close());
    }

    // The states follow the list after a failed load too: none selected, so WakeOnLan, 変更 and
    // 削除 are greyed and none of them runs; the focus is in the list.
    void loadFailureComputesTheCommandStates_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::addRow("the list refuses a row") << false << QStringLiteral("行を挿入できません.") << 2;
        QTest::addRow("a folder at the settings path")
            << true << QStringLiteral(" を読み込めません (通常のファイルではありません)") << 0;
    }
    // SetRowLimit is applied before show because the load has already happened by the time the
    // window is exposed. With a limit of 2, the first two rows of three.INI go in and the third is
    // refused. The folder case puts a directory, with one entry inside, at the settings path.
    void loadFailureComputesTheCommandStates()
    {
        QFETCH(bool, folder);
        QFETCH(QString, text);
        QFETCH(int, rows);
        if (folder) {
            QVERIFY(QDir().mkpath(FSettingsPath + QStringLiteral("/inside")));
        } else {
            UseFixture(QStringLiteral("three.INI"));
        }
        const QByteArray before = FileBytes();
        Create();
        List()->SetRowLimit(2);
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));

        QCOMPARE(FBoxes->Boxes.size(), 1);
        const TShownBox &box = FBoxes->Boxes.front();
        QCOMPARE(box.Caption, QStringLiteral("Pellmora"));
        QVERIFY2(box.Text.endsWith(text), qPrintable(box.Text));
        QCOMPARE(box.Icon, QMessageBox::Critical);
        // The error box appears while the window is not yet on screen.
        QVERIFY(!box.ParentOnScreen);
        QCOMPARE(List()->Count(), rows);
        CheckStates(false, false, false);
        QCOMPARE(FForm->focusWidget(), List());

        // None of them runs from its button or its menu item: no box, no dialog, no change.
        for (const char *button : {"Button1", "Button3", "Button4"})
            Button(button)->click();
        for (const char *item : {"WakeOnLan1", "N6", "N7"})
            Action(item)->trigger();
        QCOMPARE(FBoxes->Boxes.size(), 1);
        QCOMPARE(InputForm, nullptr);
        QCOMPARE(List()->Count(), rows);
        QVERIFY(FForm->close());
        QCOMPARE(FBoxes->Boxes.size(), 1);
        QCOMPARE(FileBytes(), before);
    }

    // A load that stops at the row limit must not count as a change: the close leaves the file
    // byte-identical.
    void loadFailureThenCloseWritesNothing()
    {
        UseFixture(QStringLiteral("three.INI"));
        const QByteArray before = FileBytes();
        Create();
        List()->SetRowLimit(1);
        FForm->show();
        QCOMPARE(FBoxes->Boxes.size(), 1);
        QVERIFY(FForm->close());
        QCOMPARE(FileBytes(), before);
    }

    // Rows are clicked in the order 2 then 0, but both commands send in list order. Two commands ×
    // two rows × three sends gives the twelve payloads, all broadcast to port 9001. The selection
    // survives the wake and the file is untouched.
    void wakeSendsSelectedRowsInListOrder()
    {
        Open(QStringLiteral("three.INI"));
        const QByteArray before = FileBytes();
        ClickRow(2);
        ClickRow(0, Qt::ControlModifier);
        Button("Button1")->click();
        Action("WakeOnLan1")->trigger();
        const QByteArray a = Hex(BuildMagicPacket(FromHex("001b213a4f5c")));
        const QByteArray c = Hex(BuildMagicPacket(FromHex("0011223344aa")));
        QList<QByteArray> payloads;
        for (const TSentDatagram &datagram : FSent->Sent) {
            QCOMPARE(Utf8ToQString(datagram.Host), QStringLiteral("255.255.255.255"));
            QCOMPARE(int(datagram.Port), 9001);
            payloads.append(Hex(datagram.Payload));
        }
        QCOMPARE(payloads, QList<QByteArray>({a, a, a, c, c, c, a, a, a, c, c, c}));
        QCOMPARE(QInts(SelectedRows(*List())), QList<int>({0, 2}));
        QVERIFY(FForm->close());
        QCOMPARE(FileBytes(), before);
    }

    void wakeFailureShowsTheMessage()
    {
        // The fifth send fails: after the first row's three and one of the second's.
        Open(QStringLiteral("three.INI"), 5);
        ClickRow(0);
        ClickRow(1, Qt::ControlModifier);
        Button("Button1")->click();
        // The failing send is not in the log, and nothing is sent after it; the sender's error
        // text is shown as it is. The selection and the window both survive.
        QCOMPARE(int(FSent->Sent.size()), 4);
        QCOMPARE(FBoxes->Boxes.size(), 1);
        QCOMPARE(FBoxes->Boxes[0].Caption, QStringLiteral("Pellmora"));
        QCOMPARE(FBoxes->Boxes[0].Text, QStringLiteral("Socket Error # 101\r\nNetwork is unreachable."));
        QCOMPARE(FBoxes->Boxes[0].Icon, QMessageBox::Critical);
        QCOMPARE(QInts(SelectedRows(*List())), QList<int>({0, 1}));
        QVERIFY(FForm->isVisible());
    }

    // When the sender factory throws, CreateForm1 returns null and sets no global. The path
    // callback is never reached, so the sender is made before the path is first asked for. One
    // application error box shows the exception's class name and message, and no top-level widget
    // remains.
    void startupFailureShowsApplicationErrorBox()
    {
        UseFixture(QStringLiteral("three.INI"));
        TForm1 *const form = CreateForm1(
            []() -> std::unique_ptr<IDatagramSender> {
                throw EIdSocketError("Socket Error # 24\r\nToo many open files.", 24);
            },
            FBoxes,
            [this] {
                ++FPathRequests;
                return Path();
            });
        QCOMPARE(form, nullptr);
        QCOMPARE(Form1, nullptr);
        QCOMPARE(FPathRequests, 0);
        QCOMPARE(FBoxes->Boxes.size(), 1);
        QCOMPARE(FBoxes->Boxes[0].Caption, QStringLiteral("アプリケーション エラー"));
        QVERIFY(FBoxes->Boxes[0].Text.contains(QStringLiteral("EIdSocketError")));
        QVERIFY(FBoxes->Boxes[0].Text.contains(QStringLiteral("Socket Error # 24\r\nToo many open files.")));
        QCOMPARE(FBoxes->Boxes[0].Icon, QMessageBox::Critical);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // A successful CreateForm1 sets the Form1 global but does not show the window; FForm takes
    // ownership so cleanup destroys it.
    void createdWindowIsForm1()
    {
        TForm1 *const form = CreateForm1(
            []() -> std::unique_ptr<IDatagramSender> { return std::make_unique<TRecordingSender>(); }, FBoxes,
            [this] { return Path(); });
        FForm.reset(form);
        QCOMPARE(Form1, form);
        QVERIFY(!form->isVisible());
        QVERIFY(FBoxes->Boxes.isEmpty());
    }

    // The pixel checks only hold at 96 dpi. The list is anchored on all four sides, so it grows
    // and shrinks with the client area. The buttons keep their 75×25 size and top edge and move
    // with the right edge: widening by 100 takes the list from 173 to 273 wide and Button1 from x
    // 176 to 276; narrowing to 203 gives a list 123 wide with Button3 at x 125.
    void layoutKeepsAnchorsOnResize()
    {
        Open();
        if (FForm->logicalDpiY() != 96)
            QSKIP("the layout's pixel sizes hold at 96 dpi");
        QWidget *const client = FForm->centralWidget();
        QCOMPARE(client->size(), QSize(253, 149));
        QCOMPARE(List()->geometry(), QRect(0, 0, 173, 149));
        QCOMPARE(Button("Button1")->geometry(), QRect(176, 4, 75, 25));
        QCOMPARE(Button("Button2")->geometry(), QRect(175, 40, 75, 25));
        QCOMPARE(Button("Button3")->geometry(), QRect(175, 68, 75, 25));
        QCOMPARE(Button("Button4")->geometry(), QRect(175, 96, 75, 25));

        FForm->resize(FForm->width() + 100, FForm->height() + 50);
        QTRY_COMPARE(client->size(), QSize(353, 199));
        QCOMPARE(List()->geometry(), QRect(0, 0, 273, 199));
        QCOMPARE(Button("Button1")->geometry(), QRect(276, 4, 75, 25));
        QCOMPARE(Button("Button2")->geometry(), QRect(275, 40, 75, 25));
        QCOMPARE(Button("Button4")->geometry(), QRect(275, 96, 75, 25));

        FForm->resize(FForm->width() - 150, FForm->height() - 100);
        QTRY_COMPARE(client->size(), QSize(203, 99));
        QCOMPARE(List()->geometry(), QRect(0, 0, 123, 99));
        QCOMPARE(Button("Button3")->geometry(), QRect(125, 68, 75, 25));
    }

    // Add and change through the entry dialog.

    void addWithOkAppendsAnUnselectedRow()
    {
        Open(QStringLiteral("three.INI"));
        ClickRow(1);
        WithDialog([](TInputForm *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("追加"));
            QCOMPARE(Utf8ToQString(dialog->GetComputerName()), QString());
            Fill(dialog, QStringLiteral("New PC"), QStringLiteral("001b2c3d4e5f"));
            Press(dialog, "OkButton");
        });
        Button("Button2")->click();
        QCOMPARE(InputForm, nullptr);
        QCOMPARE(List()->Count(), 4);
        QCOMPARE(Utf8ToQString(List()->Text(3)), QStringLiteral("New PC"));
        QCOMPARE(Utf8ToQString(List()->Record(3)->ComputerName), QStringLiteral("New PC"));
        QCOMPARE(Hex(List()->Record(3)->MacAddress), QByteArray("001b2c3d4e5f"));
        QCOMPARE(QInts(SelectedRows(*List())), QList<int>({1}));
        CheckStates(true, true, true);

        // The same entry again from the menu gives a second row.
        WithDialog([](TInputForm *dialog) {
            Fill(dialog, QStringLiteral("New PC"), QStringLiteral("001b2c3d4e5f"));
            Press(dialog, "OkButton");
        });
        Action("N5")->trigger();
        QCOMPARE(List()->Count(), 5);
        QCOMPARE(Utf8ToQString(List()->Text(4)), QStringLiteral("New PC"));

        QVERIFY(FForm->close());
        QCOMPARE(Stored(), QStringList({"Alpha", "Bravo", "Charlie", "New PC", "New PC"}));
    }

    // Cancel adds no row, leaves nothing selected and leaves the file untouched on close.
    void addWithCancelChangesNothing()
    {
        Open(QStringLiteral("three.INI"));
        const QByteArray before = FileBytes();
        WithDialog([](TInputForm *dialog) {
            Fill(dialog, QStringLiteral("Ignored"), QStringLiteral("001122334455"));
            Press(dialog, "CancelButton");
        });
        Button("Button2")->click();
        QCOMPARE(InputForm, nullptr);
        QCOMPARE(List()->Count(), 3);
        CheckStates(false, false, false);
        QVERIFY(FForm->close());
        QCOMPARE(FileBytes(), before);
    }

    // Row 0 holds 6 bytes, row 1 8 bytes, row 2 4 bytes.
    void changeWithOk_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QStringList>("shownOctets");
        QTest::addColumn<QByteArray>("mac");
        QTest::addRow("new name and address")
            << 0 << "Renamed"
            << "a1b2c3d4e5f6" << QStringList{"00", "1b", "21", "3a", "4f", "5c"}
            << QByteArray::fromHex("a1b2c3d4e5f6");
        QTest::addRow("no edits") << 0 << ""
                                  << "" << QStringList{"00", "1b", "21", "3a", "4f", "5c"}
                                  << QByteArray::fromHex("001b213a4f5c");
        QTest::addRow("eight bytes become six")
            << 1 << ""
            << "" << QStringList{"00", "11", "22", "33", "44", "55"} << QByteArray::fromHex("001122334455");
        QTest::addRow("four bytes: last two octets to fill")
            << 2 << ""
            << "" << QStringList{"0a", "0b", "0c", "0d", "", ""} << QByteArray::fromHex("0a0b0c0d0e0f");
    }
    // The record pointer is kept to show that a change edits the existing object in place rather
    // than replacing it.
    void changeWithOk()
    {
        QFETCH(int, row);
        QFETCH(QString, name);
        QFETCH(QString, hex);
        QFETCH(QStringList, shownOctets);
        QFETCH(QByteArray, mac);
        Open(QStringLiteral("lengths.INI"));
        const QString oldName = Utf8ToQString(List()->Text(row));
        const QString newName = name.isEmpty() ? oldName : name;
        TComputerInfo *const record = List()->Record(row);
        ClickRow(row);
        QStringList shown;
        bool refusedWhileEmpty = false;
        WithDialog([&](TInputForm *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("変更"));
            QCOMPARE(Utf8ToQString(dialog->GetComputerName()), oldName);
            for (int i = 1; i <= 6; ++i)
                shown.append(dialog->findChild<QLineEdit *>(QStringLiteral("MacEdit%1").arg(i))->text());
            if (!hex.isEmpty())
                Fill(dialog, newName, hex);
            // When a field is shown empty, OK must be refused: the dialog stays open and a box is
            // recorded. Only then are the missing octets typed and OK pressed again.
            if (shown.contains(QString())) {
                Press(dialog, "OkButton");
                refusedWhileEmpty = dialog->isVisible() && !FBoxes->Boxes.isEmpty();
                for (int i = 5; i <= 6; ++i) {
                    auto *const octet = dialog->findChild<QLineEdit *>(QStringLiteral("MacEdit%1").arg(i));
                    octet->setFocus();
                    QTest::keyClicks(octet, i == 5 ? "0e" : "0f");
                }
            }
            Press(dialog, "OkButton");
        });
        Button("Button3")->click();
        QCOMPARE(InputForm, nullptr);
        QCOMPARE(shown, shownOctets);
        QCOMPARE(refusedWhileEmpty, shownOctets.contains(QString()));
        QCOMPARE(List()->Count(), 3);
        QCOMPARE(List()->Record(row), record);
        QCOMPARE(Utf8ToQString(List()->Text(row)), newName);
        QCOMPARE(Utf8ToQString(record->ComputerName), newName);
        QCOMPARE(Hex(record->MacAddress), mac.toHex());
        QCOMPARE(QInts(SelectedRows(*List())), QList<int>({row}));
        CheckStates(true, true, true);
        QVERIFY(FForm->close());
        // The saved file is checked by loading it into a separate in-memory list, independent of
        // the window.
        TMemoryComputerList stored;
        LoadComputers(stored, Path());
        QCOMPARE(Utf8ToQString(stored.Text(row)), newName);
        QCOMPARE(Hex(stored.Record(row)->MacAddress), mac.toHex());
    }

    // Cancelling the change dialog leaves the name and address as they were, yet the close still
    // rewrites the file. Its bytes differ even though the same three names are stored.
    void changeWithCancelStillCountsAsModified()
    {
        Open(QStringLiteral("three.INI"));
        const QByteArray before = FileBytes();
        TComputerInfo *const record = List()->Record(1);
        ClickRow(1);
        WithDialog([](TInputForm *dialog) {
            Fill(dialog, QStringLiteral("Ignored"), QStringLiteral("001122334455"));
            Press(dialog, "CancelButton");
        });
        Action("N6")->trigger();
        QCOMPARE(InputForm, nullptr);
        QCOMPARE(Utf8ToQString(List()->Text(1)), QStringLiteral("Bravo"));
        QCOMPARE(Utf8ToQString(record->ComputerName), QStringLiteral("Bravo"));
        QCOMPARE(Hex(record->MacAddress), QByteArray("00e04c680001"));
        QCOMPARE(QInts(SelectedRows(*List())), QList<int>({1}));
        QVERIFY(FForm->close());
        QVERIFY(FileBytes() != before);
        QCOMPARE(Stored(), QStringList({"Alpha", "Bravo", "Charlie"}));
    }
};

// QTEST_MAIN creates the QApplication the widgets need. The moc include supplies the meta-object
// code for the Q_OBJECT class defined in this file.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
