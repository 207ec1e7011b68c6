/*
 * Tests TComputerListBox, a list view whose rows each hold a TComputerInfo record, through its own
 * calls and through simulated clicks, key presses and input-method commits. Before each test, init
 * builds a new list, shows it and gives it a clock that reads FNow, so a test sets keystroke
 * timing by assigning FNow instead of waiting; cleanup destroys the list. Data-driven tests pair a
 * _data function that defines the cases with a body that fetches them. The checks cover row and
 * record bookkeeping, errors for bad indexes and a full list, which selection changes emit
 * UserSelectionChanged, append runs that hold rows back from the model, one row height across
 * scripts, and type-ahead prefix search.
 */
#include "core/Errors.h"
#include "qt/mainwindow/ComputerListBox.h"
#include "tests/support/TestLists.h"
#include "tests/support/qt/QtTestHelpers.h"

#include <QApplication>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

namespace {

// Builds a record named after the row with a fixed MacAddress; the tests only read ComputerName
// back.
std::unique_ptr<TComputerInfo> MakeInfo(const QString &name)
{
    auto info = std::make_unique<TComputerInfo>();
    info->ComputerName = name.toStdString();
    info->MacAddress = FromHex("001b213a4f5c");
    return info;
}

} // namespace

class tst_ComputerListBox : public QObject
{
    Q_OBJECT

private:
    // Rebuilt in init and reset in cleanup, so no rows, selection or row limit carry from one test
    // to the next.
    std::unique_ptr<TComputerListBox> FList;
    // Milliseconds returned by the list's injected clock; a test assigns it to set the gap between
    // keystrokes.
    qint64 FNow = 0;

    // Appends in order, each row's text equal to its record's name, through the same Append a
    // caller uses.
    void Fill(const QStringList &names)
    {
        for (const QString &name : names)
            FList->Append(name.toStdString(), MakeInfo(name));
    }
    // The :: prefix reaches the global helper, which this member of the same name would otherwise
    // hide.
    void ClickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ::ClickRow(FList.get(), row, modifiers);
    }
    // A press with text but Qt::Key_unknown reaches the list as typed characters, not as a
    // navigation key; no release is sent.
    void Type(const QString &text)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QCoreApplication::sendEvent(FList.get(), &press);
    }

    // The height of the view's first row in that font.
    static int FirstRowHeight(QListView &view, const QFont &font)
    {
        // The font is set, the view sized and shown, and events processed so that visualRect gives
        // a laid-out height; the caller treats a height of zero as no measurement.
        view.setFont(font);
        view.resize(200, 300);
        view.show();
        QApplication::processEvents();
        return view.visualRect(view.model()->index(0, 0)).height();
    }

private slots:
    void init()
    {
        // Starting at 1000 keeps every later time positive; typeAhead adds a further 10000 before
        // its first step.
        FNow = 1000;
        FList = std::make_unique<TComputerListBox>();
        FList->SetClock([this] { return FNow; });
        FList->resize(200, 300);
        FList->show();
        // Waits for the window to be exposed so that later clicks and key events land on a
        // laid-out view.
        QVERIFY(QTest::qWaitForWindowExposed(FList.get()));
    }
    void cleanup() { FList.reset(); }

    void rowsAreOneHeightWhateverScriptComesFirst()
    {
        const QString latin = QStringLiteral("Alpha");
        const QString japanese = QString::fromUtf8("会議室のNAS");
        // A font whose Japanese fallback is taller than itself, where a row's own text would make
        // the rows' height depend on the first name: measured with Qt's own list.
        QFont font;
        int latinHeight = 0;
        int japaneseHeight = 0;
        bool found = false;
        // Tries every installed family at four pixel sizes and stops at the first where Qt's plain
        // list draws the Japanese name's row taller than the Latin one.
        for (const QString &family : QFontDatabase::families()) {
            for (int pixels : {9, 11, 13, 16}) {
                QFont candidate(family);
                candidate.setPixelSize(pixels);
                QStringListModel latinRows({latin});
                QStringListModel japaneseRows({japanese});
                QListView latinView;
                latinView.setModel(&latinRows);
                QListView japaneseView;
                japaneseView.setModel(&japaneseRows);
                latinHeight = FirstRowHeight(latinView, candidate);
                japaneseHeight = FirstRowHeight(japaneseView, candidate);
                if (latinHeight > 0 && japaneseHeight > latinHeight) {
                    font = candidate;
                    found = true;
                    break;
                }
            }
            if (found)
                break;
        }
        if (!found)
            QSKIP("no font here has a Japanese fallback taller than itself");

        // Each order is loaded in turn, and every row must equal japaneseHeight: if the plain list
        // measured 14 and 17, both rows are 17 with Latin first and with Japanese first.
        for (const QStringList &names : {QStringList{latin, japanese}, QStringList{japanese, latin}}) {
            // Empties the rows of the previous order before refilling.
            FList->clear();
            Fill(names);
            // The font is set after the rows exist, so the list must measure rows it already holds
            // again.
            FList->setFont(font);
            QApplication::processEvents();
            for (int row = 0; row < names.size(); ++row)
                QCOMPARE(FList->visualRect(FList->model()->index(row, 0)).height(), japaneseHeight);
        }
    }

    // Deleting row 1 moves Charlie's record, the same pointer, to index 1; renaming then changes
    // only the row's text.
    void rowsCarryTheirRecords()
    {
        Fill({"Alpha", "Bravo", "Charlie"});
        QCOMPARE(FList->Count(), 3);
        QCOMPARE(Utf8ToQString(FList->Text(1)), QStringLiteral("Bravo"));
        QCOMPARE(Utf8ToQString(FList->Record(1)->ComputerName), QStringLiteral("Bravo"));
        TComputerInfo *const charlie = FList->Record(2);
        FList->DeleteRow(1);
        QCOMPARE(FList->Count(), 2);
        QCOMPARE(FList->Record(1), charlie);
        QCOMPARE(Utf8ToQString(FList->Text(1)), QStringLiteral("Charlie"));
        FList->SetRowText(1, "Renamed");
        QCOMPARE(Utf8ToQString(FList->Text(1)), QStringLiteral("Renamed"));
        QCOMPARE(FList->Record(1), charlie);
    }

    void indexOutsideListThrowsListError_data()
    {
        // The indexes on either side of a two-row list: -1, and the count itself, 2.
        QTest::addColumn<int>("index");
        QTest::addRow("minus one") << -1;
        QTest::addRow("count") << 2;
    }
    void indexOutsideListThrowsListError()
    {
        QFETCH(int, index);
        Fill({"Alpha", "Bravo"});
        // The message carries the bad index, for example "List index out of bounds (-1)" or "(2)".
        const QString expected = QStringLiteral("List index out of bounds (%1)").arg(index);
        try {
            FList->Record(index);
            QFAIL("no error");
        } catch (const EListError &error) {
            QCOMPARE(Utf8ToQString(error.Message()), expected);
        }
        QVERIFY_THROWS_EXCEPTION(EListError, FList->Text(index));
        QVERIFY_THROWS_EXCEPTION(EListError, FList->Selected(index));
        QVERIFY_THROWS_EXCEPTION(EListError, FList->DeleteRow(index));
        // None of the refused calls, DeleteRow included, may change the row count.
        QCOMPARE(FList->Count(), 2);
    }

    void fullListRefusesRow()
    {
        Fill({"Alpha"});
        // A limit equal to the current count of 1 leaves no room, so the next Append must throw.
        FList->SetRowLimit(1);
        try {
            FList->Append("Bravo", MakeInfo(QStringLiteral("Bravo")));
            QFAIL("no error");
        } catch (const EOutOfResources &error) {
            QCOMPARE(Utf8ToQString(error.Message()), QStringLiteral("行を挿入できません"));
        }
        // The refused append adds no row.
        QCOMPARE(FList->Count(), 1);
    }

    void programChangesAreNotReported()
    {
        // Each change below is made by code, including deleting a selected row, so the spy must
        // stay at zero.
        QSignalSpy spy(FList.get(), &TComputerListBox::UserSelectionChanged);
        Fill({"Alpha", "Bravo", "Charlie"});
        FList->SelectRow(0);
        FList->SelectRow(2);
        FList->SetRowText(0, "Renamed");
        FList->DeleteRow(2);
        FList->DeleteRow(0);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(FList->Count(), 1);
    }

    void userChangesAreReported_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QList<int>>("selected");
        // Each case starts with row 0 clicked; shift+click on row 2 selects 0 to 2, and typing "c"
        // moves to Charlie alone.
        QTest::addRow("click") << "click" << QList<int>{1};
        QTest::addRow("ctrl+click") << "ctrl+click" << QList<int>{0, 2};
        QTest::addRow("shift+click") << "shift+click" << QList<int>{0, 1, 2};
        QTest::addRow("down") << "down" << QList<int>{1};
        QTest::addRow("shift+down") << "shift+down" << QList<int>{0, 1};
        QTest::addRow("typing") << "typing" << QList<int>{2};
    }
    void userChangesAreReported()
    {
        QFETCH(QString, gesture);
        QFETCH(QList<int>, selected);
        Fill({"Alpha", "Bravo", "Charlie"});
        // The first click comes before the spy exists, so only the gesture under test is counted.
        ClickRow(0);
        QSignalSpy spy(FList.get(), &TComputerListBox::UserSelectionChanged);
        if (gesture == "click")
            ClickRow(1);
        else if (gesture == "ctrl+click")
            ClickRow(2, Qt::ControlModifier);
        else if (gesture == "shift+click")
            ClickRow(2, Qt::ShiftModifier);
        else if (gesture == "down")
            QTest::keyClick(FList.get(), Qt::Key_Down);
        else if (gesture == "shift+down")
            QTest::keyClick(FList.get(), Qt::Key_Down, Qt::ShiftModifier);
        else
            Type(QStringLiteral("c"));
        QCOMPARE(QInts(SelectedRows(*FList)), selected);
        // The test accepts more than one report for a gesture, as long as there is at least one.
        QVERIFY(spy.count() >= 1);
    }

    // Clicks that select, extend, take out and put back rows: the count is the rows' own.
    void selectedCountCountsEachRowOnce_data()
    {
        // Each token is a row number after optional c (Ctrl) and s (Shift) letters. "0 s2 c4 cs1"
        // selects 0 to 2, adds 4, then extends from 4 back to 1 while keeping the rest: rows 0 to
        // 4, five in all, with 1 and 2 counted once.
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<int>("count");
        QTest::addRow("none") << "" << 0;
        QTest::addRow("one") << "1" << 1;
        QTest::addRow("range") << "0 s3" << 4;
        QTest::addRow("range with one taken out") << "0 s3 c1" << 3;
        QTest::addRow("taken out and put back") << "0 s3 c1 c1" << 4;
        QTest::addRow("two ranges over each other") << "0 s2 c4 cs1" << 5;
        // Ctrl+click on 4 sets the anchor, so Shift+click on 1 selects 1 to 4, four rows.
        QTest::addRow("range after a ctrl+click") << "c4 s1" << 4;
    }
    void selectedCountCountsEachRowOnce()
    {
        QFETCH(QString, clicks);
        QFETCH(int, count);
        Fill({"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"});
        for (QString click : clicks.split(u' ', Qt::SkipEmptyParts)) {
            Qt::KeyboardModifiers modifiers;
            // Strips leading letters one at a time, adding Ctrl for c and Shift for any other
            // letter, until a digit starts the token; "cs1" yields both modifiers and row 1.
            for (; !click.front().isDigit(); click.remove(0, 1))
                modifiers |= click.front() == u'c' ? Qt::ControlModifier : Qt::ShiftModifier;
            ClickRow(click.toInt(), modifiers);
        }
        QCOMPARE(FList->SelectedCount(), count);
        // The count must also equal the rows actually selected, so overlapping ranges cannot be
        // counted twice.
        QCOMPARE(FList->SelectedCount(), static_cast<int>(SelectedRows(*FList).size()));
    }

    // A load's rows come in as one run: all there in order afterwards, the rows before keep their
    // selection, nothing is reported, and an append the list refuses still ends the run.
    void appendRunKeepsEveryRowInOrder()
    {
        Fill({"Alpha", "Bravo"});
        // Row 1 is selected before the run so the test can check that the run leaves it selected.
        ClickRow(1);
        QSignalSpy spy(FList.get(), &TComputerListBox::UserSelectionChanged);
        // With two rows already present, a limit of 1002 admits 1000 of the 2000 announced
        // appends, Host 0 to Host 999 at rows 2 to 1001; the next append throws.
        FList->SetRowLimit(1002);
        try {
            // The run is destroyed as the exception leaves the try block, and that must end it
            // even though fewer rows came than were announced.
            const TAppendRun run(*FList, 2000);
            for (int i = 0; i < 2000; ++i)
                FList->Append("Host " + std::to_string(i), MakeInfo(QStringLiteral("Host %1").arg(i)));
            QFAIL("no error");
        } catch (const EOutOfResources &) {
        }
        QCOMPARE(spy.count(), 0);
        QCOMPARE(FList->Count(), 1002);
        // The model must report as many rows as Count once the run ends, so no held rows are left
        // behind.
        QCOMPARE(FList->model()->rowCount(), 1002);
        QCOMPARE(Utf8ToQString(FList->Text(2)), QStringLiteral("Host 0"));
        QCOMPARE(Utf8ToQString(FList->Record(1001)->ComputerName), QStringLiteral("Host 999"));
        QCOMPARE(FList->model()->index(1001, 0).data().toString(), QStringLiteral("Host 999"));
        QCOMPARE(QInts(SelectedRows(*FList)), QList<int>{1});
        // Selecting a row added during the run must work and still emit nothing.
        FList->SelectRow(1001);
        QCOMPARE(QInts(SelectedRows(*FList)), (QList<int>{1, 1001}));
        QCOMPARE(spy.count(), 0);
    }

    // Text that is not UTF-8 is kept as the row shows it, as before the list had a model.
    void rowTextIsTheShownText()
    {
        // The literal is split because "b" is a hex digit and would otherwise join the \xff
        // escape; the lone 0xff byte is not valid UTF-8 and must read back as U+FFFD in both the
        // text and the model.
        FList->Append("a\xff"
                      "b",
                      MakeInfo(QStringLiteral("a")));
        QCOMPARE(Utf8ToQString(FList->Text(0)), QStringLiteral("a\uFFFDb"));
        QCOMPARE(FList->model()->index(0, 0).data().toString(), QStringLiteral("a\uFFFDb"));
    }

    // A row appended with its record's name (as a load does) shows that name, keeps it through a
    // run, takes a new text, and is refused by a full list as any append is.
    void namedRowsShowTheirRecordsName()
    {
        {
            // A run of two for the two named appends; it ends at the closing brace, before the
            // checks.
            const TAppendRun run(*FList, 2);
            FList->AppendNamed(MakeInfo(QStringLiteral("会議室のNAS")));
            FList->AppendNamed(MakeInfo(QStringLiteral("Node")));
        }
        QCOMPARE(FList->model()->rowCount(), 2);
        QCOMPARE(Utf8ToQString(FList->Text(0)), QStringLiteral("会議室のNAS"));
        QCOMPARE(FList->model()->index(0, 0).data().toString(), QStringLiteral("会議室のNAS"));
        QCOMPARE(FList->Text(1), std::string("Node"));
        FList->SetRowText(1, "Renamed");
        QCOMPARE(FList->Text(1), std::string("Renamed"));
        // SetRowText changes only the row's text; the record keeps the name it was appended with.
        QCOMPARE(Utf8ToQString(FList->Record(1)->ComputerName), QStringLiteral("Node"));

        // A limit equal to the count refuses AppendNamed just as it refuses Append.
        FList->SetRowLimit(2);
        QVERIFY_THROWS_EXCEPTION(EOutOfResources, FList->AppendNamed(MakeInfo(QStringLiteral("Third"))));
        QCOMPARE(FList->Count(), 2);
    }

    // The model's own index() answers as QAbstractListModel's: rows a run holds back, other
    // columns and child indexes are not there.
    void modelIndexesAreTheListModels()
    {
        Fill({"Alpha", "Bravo"});
        // The run holds "Held" at row 2: the list counts it, but the model must not show it until
        // EndAppendRun.
        FList->BeginAppendRun(1);
        FList->Append("Held", MakeInfo(QStringLiteral("Held")));
        QAbstractItemModel *const model = FList->model();
        const QModelIndex first = model->index(0, 0);
        QVERIFY(first.isValid());
        QCOMPARE(first.row(), 0);
        QCOMPARE(first.model(), model);
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Bravo"));
        // Covers a negative row, the held row 2, a second column and a negative column.
        for (const auto &[row, column] : {std::pair{-1, 0}, {2, 0}, {0, 1}, {0, -1}})
            QVERIFY2(!model->index(row, column).isValid(),
                     qPrintable(QStringLiteral("%1, %2").arg(row).arg(column)));
        // A list model has no children, so an index under a valid parent must be invalid.
        QVERIFY(!model->index(0, 0, first).isValid());
        FList->EndAppendRun();
        QCOMPARE(model->index(2, 0).data().toString(), QStringLiteral("Held"));
    }

    // A row's text that is not its record's name stays the row's own, before and after the record
    // takes the new name, as the change command sets them.
    void rowTextApartFromItsRecord()
    {
        FList->Append("Shown", MakeInfo(QStringLiteral("Other")));
        FList->Append("Same", MakeInfo(QStringLiteral("Same")));
        // A row may have no record; Record then returns null.
        FList->Append("No record", nullptr);
        QCOMPARE(FList->Text(0), std::string("Shown"));
        QCOMPARE(FList->Text(1), std::string("Same"));
        QCOMPARE(FList->Text(2), std::string("No record"));
        QVERIFY(!FList->Record(2));

        FList->SetRowText(1, "Renamed");
        QCOMPARE(FList->Text(1), std::string("Renamed"));
        // Changing the record's name after the row text must leave both the row and the model
        // showing "Renamed".
        FList->Record(1)->ComputerName = "Renamed";
        QCOMPARE(FList->Text(1), std::string("Renamed"));
        QCOMPARE(FList->model()->index(1, 0).data().toString(), QStringLiteral("Renamed"));
        // Row 0 is given its record's name, "Other", and the record itself is not changed.
        FList->SetRowText(0, "Other");
        QCOMPARE(FList->model()->index(0, 0).data().toString(), QStringLiteral("Other"));
        QCOMPARE(Utf8ToQString(FList->Record(0)->ComputerName), QStringLiteral("Other"));
    }

    // Each step is "<text>@<ms>", "<BS>@<ms>" (Backspace) or "im:<text>@<ms>" (input method commit).
    void typeAhead_data()
    {
        // preselected rows are Ctrl-clicked before typing; current is the expected current row and
        // prefix the expected SearchPrefix. With "n@0 o@500" the 500 ms gap starts afresh, so "o"
        // alone matches Office PC at row 0.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<int>>("preselected");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("prefix");

        const QStringList names{"Office PC", "NAS", "Node", "nas2"};
        QTest::addRow("first match becomes the only selected row")
            << names << QList<int>{0, 2} << "n@0" << QList<int>{1} << 1 << "n";
        QTest::addRow("case ignored")
            << names << QList<int>{} << "NA@0 S@10 2@20" << QList<int>{3} << 3 << "NAS2";
        QTest::addRow("letters under 500 ms apart extend the prefix")
            << names << QList<int>{} << "n@0 o@499" << QList<int>{2} << 2 << "no";
        QTest::addRow("a pause of 500 ms starts afresh")
            << names << QList<int>{} << "n@0 o@500" << QList<int>{0} << 0 << "o";
        QTest::addRow("backspace shortens the prefix")
            << names << QList<int>{} << "n@0 o@100 <BS>@200" << QList<int>{1} << 1 << "n";
        // The second backspace empties the prefix: the current row goes to 0 while the selection
        // stays on row 1 from "n".
        QTest::addRow("empty prefix moves to the first row, selection kept")
            << names << QList<int>{} << "n@0 o@100 <BS>@200 <BS>@300" << QList<int>{1} << 0 << "";
        // After a 600 ms pause a backspace empties the prefix instead of shortening "no", and row
        // 2 stays selected.
        QTest::addRow("backspace after a pause empties the prefix")
            << names << QList<int>{} << "n@0 o@100 <BS>@700" << QList<int>{2} << 0 << "";
        QTest::addRow("no match changes nothing")
            << names << QList<int>{0, 3} << "z@0" << QList<int>{0, 3} << 3 << "z";
        // "nax" matches no row, so the selection and the current row stay on NAS, where "na" left
        // them.
        QTest::addRow("a longer prefix that stops matching changes nothing")
            << names << QList<int>{} << "n@0 a@100 x@200" << QList<int>{1} << 1 << "nax";
        // The step " @100" has empty text, which typeAhead sends as a single blank.
        QTest::addRow("blank is part of the prefix")
            << names << QList<int>{} << "office@0 @100 p@200" << QList<int>{0} << 0 << "office p";
        const QStringList japanese{QStringLiteral("東京PC"), QStringLiteral("東北PC"),
                                   QStringLiteral("𠮷野家"), QStringLiteral("𠮷田")};
        QTest::addRow("double-byte character counts as one")
            << japanese << QList<int>{} << QStringLiteral("im:東@0 im:北@100 <BS>@200") << QList<int>{0} << 0
            << QStringLiteral("東");
        // 𠮷 is two UTF-16 units but one character: one backspace turns "𠮷田" into "𠮷", which keeps
        // row 2; the second backspace empties the prefix.
        QTest::addRow("surrogate pair counts as one")
            << japanese << QList<int>{} << QStringLiteral("im:𠮷@0 im:田@100 <BS>@200 <BS>@300")
            << QList<int>{2} << 0 << QString();
        // The same double-byte text arrives as key-event text instead of an input-method commit.
        QTest::addRow("typed double-byte letters")
            << japanese << QList<int>{} << QStringLiteral("東@0 北@100") << QList<int>{1} << 1
            << QStringLiteral("東北");
    }
    void typeAhead()
    {
        QFETCH(QStringList, rows);
        QFETCH(QList<int>, preselected);
        QFETCH(QString, steps);
        QFETCH(QList<int>, selected);
        QFETCH(int, current);
        QFETCH(QString, prefix);

        Fill(rows);
        for (const int row : preselected)
            ClickRow(row, Qt::ControlModifier);
        // Steps start 10000 ms past the current clock, so the first step cannot extend any prefix
        // built before.
        const qint64 start = FNow + 10000;
        for (const QString &step : steps.split(u' ', Qt::SkipEmptyParts)) {
            // The time follows the last '@'; the text before it may be empty.
            const qsizetype at = step.lastIndexOf(u'@');
            QString text = step.left(at);
            // The clock is set before the event is sent, so the list reads this step's time while
            // handling it.
            FNow = start + step.mid(at + 1).toLongLong();
            if (text == "<BS>") {
                QTest::keyClick(FList.get(), Qt::Key_Backspace);
            } else if (text.startsWith("im:")) {
                QInputMethodEvent event;
                event.setCommitString(text.mid(3));
                QCoreApplication::sendEvent(FList.get(), &event);
            } else {
                // The space-separated step format cannot hold a blank, so an empty text stands for
                // typing one.
                Type(text.isEmpty() ? QStringLiteral(" ") : text);
            }
        }
        QCOMPARE(QInts(SelectedRows(*FList)), selected);
        QCOMPARE(FList->currentIndex().row(), current);
        QCOMPARE(FList->SearchPrefix(), prefix);
    }
};

// QTEST_MAIN supplies main with the QApplication the widgets need; the moc include adds the
// Q_OBJECT code for this class, which is defined in the .cpp.
QTEST_MAIN(tst_ComputerListBox)
#include "tst_computerlistbox.moc"
