/*
 * Tests TInputForm, a dialog with a computer-name field and six two-character MAC-address octet
 * fields, by driving it with simulated keys, clicks and clipboard contents and reading back its
 * fields, focus, finished signals and the message boxes it reports. init builds a visible owner
 * widget and a fresh form that reports its boxes to FBoxes; cleanup deletes both and waits until
 * no top-level window is visible. Most tests fill fields with SetTexts, show the form with
 * ShowForm, type with TypeScript, then check Texts, FocusName, FocusSelection and FBoxes.Boxes.
 * The byte-level accessors are checked through Hex, FromHex and Utf8ToQString.
 */
#include "qt/common/MessageBoxes.h"
#include "qt/dialog/InputFormUnit.h"
#include "tests/support/qt/QtTestHelpers.h"
#include "tests/support/qt/RecordingBoxes.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <limits>
#include <memory>

namespace {

// Object names of the octet fields in MAC byte order; Texts and SetTexts index them 0 to 5.
const QStringList OctetNames{"MacEdit1", "MacEdit2", "MacEdit3", "MacEdit4", "MacEdit5", "MacEdit6"};
// The expected focus order; Tab from the last entry must wrap to the first, and Shift+Tab the
// other way.
const QStringList TabOrder{"ComputerNameEdit", "MacEdit1", "MacEdit2", "MacEdit3",    "MacEdit4",
                           "MacEdit5",         "MacEdit6", "OkButton", "CancelButton"};
// The two refusal messages: the name is checked before any octet.
const QString NameMissing = QStringLiteral("Computer Nameを入力してください");
const QString MacMissing = QStringLiteral("Mac Addressを入力してください");

// Returns an empty name when nothing has focus, so a comparison fails with readable output.
QString FocusName()
{
    QWidget *const focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QString();
}

// Empty when the focus is on a button or on nothing.
QString FocusSelection()
{
    const auto *const edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    return edit ? edit->selectedText() : QString();
}

// Types a script into whatever has the focus: plain characters, or <Name> for other keys.
void TypeScript(const QString &script)
{
    // Names used inside angle brackets in scripts; "S-" adds Shift and "C-" adds Control. A name
    // missing from this table fails the test.
    static const QHash<QString, QPair<Qt::Key, Qt::KeyboardModifiers>> keys{
        {"BS", {Qt::Key_Backspace, Qt::NoModifier}},     {"Del", {Qt::Key_Delete, Qt::NoModifier}},
        {"Home", {Qt::Key_Home, Qt::NoModifier}},        {"End", {Qt::Key_End, Qt::NoModifier}},
        {"Left", {Qt::Key_Left, Qt::NoModifier}},        {"S-Left", {Qt::Key_Left, Qt::ShiftModifier}},
        {"S-End", {Qt::Key_End, Qt::ShiftModifier}},     {"Tab", {Qt::Key_Tab, Qt::NoModifier}},
        {"S-Right", {Qt::Key_Right, Qt::ShiftModifier}}, {"C-a", {Qt::Key_A, Qt::ControlModifier}},
        {"C-c", {Qt::Key_C, Qt::ControlModifier}},       {"C-v", {Qt::Key_V, Qt::ControlModifier}},
        {"C-x", {Qt::Key_X, Qt::ControlModifier}},       {"C-z", {Qt::Key_Z, Qt::ControlModifier}},
        {"S-Ins", {Qt::Key_Insert, Qt::ShiftModifier}},  {"Space", {Qt::Key_Space, Qt::NoModifier}},
    };
    // Group 1 captures a bracketed key name, group 2 any single character; "0A<BS>" yields '0',
    // 'A' and then Backspace.
    static const QRegularExpression token(QStringLiteral("<([^>]+)>|(.)"));
    for (auto it = token.globalMatch(script); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // The target is looked up per key because a key can move focus, as the octet auto-advance
        // does; "0011" types two digits into MacEdit1 and the next two into MacEdit2.
        QWidget *const target = QApplication::focusWidget();
        QVERIFY2(target, qPrintable(script));
        if (match.hasCaptured(1)) {
            QVERIFY2(keys.contains(match.captured(1)), qPrintable(match.captured(1)));
            const auto [key, modifiers] = keys.value(match.captured(1));
            QTest::keyClick(target, key, modifiers);
        } else {
            // The character is sent as a Latin-1 key click; all scripts here are plain ASCII.
            QTest::keyClick(target, match.captured(2).at(0).toLatin1());
        }
    }
}

} // namespace

class tst_InputForm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controlsSitWhereTheLayoutPutsThem_data();
    void controlsSitWhereTheLayoutPutsThem();
    void windowIsAFixedDialogCaptionedPcInfo();
    void tabOrderWrapsBothWaysAndSelectsFields();

    void octetKeysAreFilteredAndAdvance_data();
    void octetKeysAreFilteredAndAdvance();
    void clipboardKeys_data();
    void clipboardKeys();
    void programTextIsLowerCasedInOctetsOnly();
    void nameTakesAnyTextWhole_data();
    void nameTakesAnyTextWhole();

    void closeCheck_data();
    void closeCheck();
    void closeCheckReportsOneFieldPerAttemptInOrder();
    void enterPressesOkExceptOnCancel_data();
    void enterPressesOkExceptOnCancel();
    void escapeDoesNothing_data();
    void escapeDoesNothing();
    void cancelAndCloseBoxExamineNothing_data();
    void cancelAndCloseBoxExamineNothing();
    void execRunsUntilAValidOkOrACancel();

    void readMacAddress_data();
    void readMacAddress();
    void writeMacAddress_data();
    void writeMacAddress();
    void writesBeforeShowingLeaveFocusInNameField();

    void centredOverOwnerAndKeptOnDesktop_data();
    void centredOverOwnerAndKeptOnDesktop();
    void destroyedDialogClearsInputForm();
    void realMessageBoxIsPlainWithOnlyOk();

private:
    // Returns false if the form is not active with a focus widget within qWaitFor's timeout;
    // callers wrap it in QVERIFY.
    bool ShowForm();
    // Finds a descendant of the form by object name, or null when there is none.
    template <class T = QWidget> T *Child(const QString &name) const { return FForm->findChild<T *>(name); }
    QLineEdit *Edit(const QString &name) const { return Child<QLineEdit>(name); }
    QStringList Texts() const;
    void SetTexts(const QString &name, const QStringList &octets);

    // The owner outlives each test's form; it is shown in init and reset in cleanup.
    std::unique_ptr<QWidget> FOwner;
    // A QPointer, so it reads null once the form is destroyed, which cleanup and
    // destroyedDialogClearsInputForm check.
    QPointer<TInputForm> FForm;
    // Passed by reference to each new form and cleared in init, so Boxes holds only the current
    // test's reports.
    TRecordingBoxes FBoxes;
};

void tst_InputForm::init()
{
    // The owner is shown and exposed before the form is built, giving the form a visible owner to
    // centre over.
    FOwner = std::make_unique<QWidget>();
    FOwner->setObjectName(QStringLiteral("Owner"));
    FOwner->setGeometry(100, 100, 400, 300);
    FOwner->show();
    QVERIFY(QTest::qWaitForWindowExposed(FOwner.get()));
    FBoxes.Boxes.clear();
    FForm = new TInputForm(FOwner.get(), FBoxes);
}

void tst_InputForm::cleanup()
{
    // If a test already deleted the form, the QPointer is null and this delete does nothing.
    delete FForm;
    FOwner.reset();
    // Cleared so one test's clipboard text cannot be pasted in the next.
    QApplication::clipboard()->clear();
    const auto open = [] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::count_if(windows.cbegin(), windows.cend(), [](QWidget *w) { return w->isVisible(); });
    };
    // Polls until every top-level window, message boxes included, is hidden, so the next test
    // starts with none.
    QTRY_COMPARE(open(), 0);
    QVERIFY(!FForm);
}

bool tst_InputForm::ShowForm()
{
    // Shown and activated; the wait below needs both activation and a focus widget before keys can
    // be sent.
    FForm->show();
    FForm->activateWindow();
    // The platform window turns active a little before the widget side hears of it.
    return QTest::qWaitFor(
        [this] { return QApplication::activeWindow() == FForm && QApplication::focusWidget(); });
}

QStringList tst_InputForm::Texts() const
{
    // Seven strings: the name first, then octets 1 to 6.
    QStringList texts{Edit("ComputerNameEdit")->text()};
    for (const QString &name : OctetNames)
        texts << Edit(name)->text();
    return texts;
}

void tst_InputForm::SetTexts(const QString &name, const QStringList &octets)
{
    Edit("ComputerNameEdit")->setText(name);
    // value(i) gives an empty string past the list's end, so a short list or QStringList(6)
    // empties the remaining octet fields.
    for (int i = 0; i < 6; ++i)
        Edit(OctetNames[i])->setText(octets.value(i));
}

// Expected layout at 96 dpi; the two row labels carry no fixed size and must match their size
// hint.
void tst_InputForm::controlsSitWhereTheLayoutPutsThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry"); // an empty size: sized to its text
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("accessibleName");

    QTest::addRow("Label1") << "Label1" << QRect(4, 8, 0, 0) << "Computer Name"
                            << "";
    QTest::addRow("Label2") << "Label2" << QRect(4, 32, 0, 0) << "MAC address"
                            << "";
    QTest::addRow("ComputerNameEdit") << "ComputerNameEdit" << QRect(92, 4, 121, 21) << ""
                                      << "Computer Name";
    // Octet fields are 25 wide; the wider gap between the third and fourth, from 181 to 192, holds
    // the 13-wide "-" label at 180.
    const int lefts[] = {92, 124, 156, 192, 224, 256};
    for (int i = 0; i < 6; ++i)
        QTest::addRow("MacEdit%d", i + 1) << OctetNames[i] << QRect(lefts[i], 28, 25, 21) << ""
                                          << QStringLiteral("MAC address octet %1").arg(i + 1);
    QTest::addRow("Label3") << "Label3" << QRect(116, 28, 9, 21) << ":"
                            << "";
    QTest::addRow("Label4") << "Label4" << QRect(148, 28, 9, 21) << ":"
                            << "";
    QTest::addRow("Label5") << "Label5" << QRect(180, 28, 13, 21) << "-"
                            << "";
    QTest::addRow("Label6") << "Label6" << QRect(216, 28, 9, 21) << ":"
                            << "";
    QTest::addRow("Label7") << "Label7" << QRect(248, 28, 9, 21) << ":"
                            << "";
    QTest::addRow("OkButton") << "OkButton" << QRect(68, 56, 75, 25) << "OK"
                              << "OK";
    QTest::addRow("CancelButton") << "CancelButton" << QRect(156, 56, 75, 25) << "Cancel"
                                  << "Cancel";
}

// The parent and 8-point font are checked at any dpi; only the pixel positions need 96 dpi.
void tst_InputForm::controlsSitWhereTheLayoutPutsThem()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QString, accessibleName);

    QWidget *const control = Child(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget(), FForm.data());
    QCOMPARE(control->font().pointSize(), 8);
    if (FForm->logicalDpiY() != 96)
        QSKIP("positions are checked at 96 dpi");
    // An empty expected size means only the top-left is fixed and the size must equal sizeHint.
    if (geometry.size().isEmpty()) {
        QCOMPARE(control->pos(), geometry.topLeft());
        QCOMPARE(control->size(), control->sizeHint());
    } else {
        QCOMPARE(control->geometry(), geometry);
    }
    if (auto *const label = qobject_cast<QLabel *>(control)) {
        QCOMPARE(label->text(), text);
        // Every separator label is centred; the two row labels are not checked for alignment.
        if (name != "Label1" && name != "Label2")
            QCOMPARE(label->alignment(), Qt::AlignCenter);
    } else if (auto *const button = qobject_cast<QPushButton *>(control)) {
        QCOMPARE(button->text(), text);
        // OK is the only default button, which is what lets Return accept from an edit field.
        QCOMPARE(button->isDefault(), name == "OkButton");
    } else {
        auto *const edit = qobject_cast<QLineEdit *>(control);
        QVERIFY(edit);
        QCOMPARE(edit->text(), text);
        // Octet fields take two characters; the name field must allow int-max length, so
        // nameTakesAnyTextWhole's 100,000 characters fit.
        QCOMPARE(edit->maxLength(), name.startsWith("MacEdit") ? 2 : std::numeric_limits<int>::max());
    }
    if (!accessibleName.isEmpty())
        QCOMPARE(control->accessibleName(), accessibleName);
}

// Checks the freshly built form before it is ever shown.
void tst_InputForm::windowIsAFixedDialogCaptionedPcInfo()
{
    QCOMPARE(FForm->windowTitle(), QStringLiteral("ＰＣ情報"));
    QVERIFY(FForm->isHidden());
    const Qt::WindowFlags flags = FForm->windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    const double scale = FForm->logicalDpiY() / 96.0;
    // 288x85 at 96 dpi, scaled by logical dpi: at 120 dpi the factor is 1.25, giving 360x106 after
    // rounding 106.25.
    const QSize size(qRound(288 * scale), qRound(85 * scale));
    // Equal minimum and maximum size keep the dialog from being resized.
    QCOMPARE(FForm->minimumSize(), size);
    QCOMPARE(FForm->maximumSize(), size);
    // A new form starts with all seven fields empty.
    QCOMPARE(Texts(), QStringList(7, QString()));
}

void tst_InputForm::tabOrderWrapsBothWaysAndSelectsFields()
{
    SetTexts("pc", {"11", "22", "33", "44", "55", "66"});
    QVERIFY(ShowForm());
    // On show, focus lands in the name field with its whole text selected.
    QCOMPARE(FocusName(), "ComputerNameEdit");
    QCOMPARE(FocusSelection(), "pc");

    QStringList forward;
    // Nine Tab presses visit every control once and wrap back to ComputerNameEdit; each edit
    // reached by Tab must show all of its text selected.
    for (int i = 0; i < TabOrder.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << FocusName();
        if (auto *const edit = qobject_cast<QLineEdit *>(QApplication::focusWidget()))
            QCOMPARE(edit->selectedText(), edit->text());
    }
    // The expected list is TabOrder shifted by one, with its first entry moved to the end.
    QCOMPARE(forward, TabOrder.mid(1) << TabOrder.first());

    QStringList backward;
    for (int i = 0; i < TabOrder.size(); ++i) {
        // Prepending makes the list read in forward order: the first Shift+Tab from
        // ComputerNameEdit reaches CancelButton, which ends up last, so nine presses must rebuild
        // TabOrder exactly.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        backward.prepend(FocusName());
    }
    QCOMPARE(backward, TabOrder);
}

void tst_InputForm::octetKeysAreFilteredAndAdvance_data()
{
    // Columns: the field typed into, its text before typing, the key script, its text afterwards
    // and where focus ends.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("focus");

    // The other octet fields hold "7c", so a field reached by the auto-advance shows it selected.
    QTest::addRow("only 0-9 and a-f pass") << "MacEdit1"
                                           << ""
                                           << "0Ag:<Space>"
                                           << "0"
                                           << "MacEdit1";
    QTest::addRow("upper-case hex is dropped") << "MacEdit1"
                                               << ""
                                               << "ABCDEF"
                                               << ""
                                               << "MacEdit1";
    QTest::addRow("punctuation and letters after f") << "MacEdit1"
                                                     << ""
                                                     << "-:.gzG"
                                                     << ""
                                                     << "MacEdit1";
    QTest::addRow("two digits advance") << "MacEdit1"
                                        << ""
                                        << "1b"
                                        << "1b"
                                        << "MacEdit2";
    QTest::addRow("third field advances") << "MacEdit3"
                                          << ""
                                          << "f0"
                                          << "f0"
                                          << "MacEdit4";
    QTest::addRow("sixth field advances to OK") << "MacEdit6"
                                                << ""
                                                << "9e"
                                                << "9e"
                                                << "OkButton";
    QTest::addRow("one digit stays") << "MacEdit2"
                                     << ""
                                     << "7"
                                     << "7"
                                     << "MacEdit2";
    QTest::addRow("backspace to one digit stays") << "MacEdit1"
                                                  << "1b"
                                                  << "<BS>"
                                                  << "1"
                                                  << "MacEdit1";
    QTest::addRow("backspace to empty stays") << "MacEdit1"
                                              << "1"
                                              << "<BS>"
                                              << ""
                                              << "MacEdit1";
    QTest::addRow("full field refuses a third") << "MacEdit1"
                                                << "1b"
                                                << "c"
                                                << "1b"
                                                << "MacEdit1";
    // Shift+Left selects "b", "c" replaces it, and the field holds two digits again, so focus
    // advances.
    QTest::addRow("typing over a selected digit") << "MacEdit4"
                                                  << "1b"
                                                  << "<S-Left>c"
                                                  << "1c"
                                                  << "MacEdit5";
    // Typing the same digit over a selection still counts as a second digit and advances, though
    // the text is unchanged.
    QTest::addRow("the same digit over a selected digit") << "MacEdit4"
                                                          << "00"
                                                          << "<S-Left>0"
                                                          << "00"
                                                          << "MacEdit5";
    QTest::addRow("the same digit over the selected first digit") << "MacEdit6"
                                                                  << "a0"
                                                                  << "<Home><S-Right>a"
                                                                  << "a0"
                                                                  << "OkButton";
    QTest::addRow("typing over both digits") << "MacEdit1"
                                             << "1b"
                                             << "<Home><S-End>2"
                                             << "2"
                                             << "MacEdit1";
    QTest::addRow("Home then a digit in front") << "MacEdit1"
                                                << "1"
                                                << "<Home>0"
                                                << "01"
                                                << "MacEdit2";
    QTest::addRow("Delete and Left work") << "MacEdit1"
                                          << "1b"
                                          << "<Left><Del>"
                                          << "1"
                                          << "MacEdit1";
    // Ctrl+A selects nothing, so "5" meets a full field and is refused.
    QTest::addRow("Ctrl+A selects nothing") << "MacEdit1"
                                            << "1b"
                                            << "<C-a>5"
                                            << "1b"
                                            << "MacEdit1";
    // Ctrl+Z undoes nothing, so the typed "1" stays.
    QTest::addRow("Ctrl+Z undoes nothing") << "MacEdit1"
                                           << ""
                                           << "1<C-z>"
                                           << "1"
                                           << "MacEdit1";
    QTest::addRow("Ctrl+X cuts nothing") << "MacEdit1"
                                         << "1b"
                                         << "<Home><S-End><C-x>"
                                         << "1b"
                                         << "MacEdit1";
    // "00" fills MacEdit1 and advances; "11" replaces the selected "7c" in MacEdit2 and advances
    // again, to MacEdit3.
    QTest::addRow("typing on after advancing") << "MacEdit1"
                                               << ""
                                               << "0011"
                                               << "00"
                                               << "MacEdit3";
}

void tst_InputForm::octetKeysAreFilteredAndAdvance()
{
    QFETCH(QString, field);
    QFETCH(QString, initial);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(QString, focus);

    // Every other octet holds "7c", the text a field reached by auto-advance must show selected.
    SetTexts("pc", QStringList(6, "7c"));
    Edit(field)->setText(initial);
    QVERIFY(ShowForm());
    // Focus given directly, then any selection cleared and the cursor put at the end, so "c" into
    // a full "1b" is an insert, not a replacement.
    Edit(field)->setFocus(Qt::MouseFocusReason);
    Edit(field)->deselect();
    Edit(field)->end(false);
    QCOMPARE(FocusName(), field);

    TypeScript(keys);
    QCOMPARE(Edit(field)->text(), text);
    QCOMPARE(FocusName(), focus);
    // Checked only when the script is at most two keys, so the advance happened on the last key
    // and the reached field is untouched; "0011" types into the field it reaches and is excluded.
    if (focus != field && focus.startsWith("MacEdit") && keys.size() <= 2)
        QCOMPARE(FocusSelection(), "7c");
    // No script in the table closes the form.
    QVERIFY(FForm->isVisible());
}

// clipboardAfter checks whether the keys changed the clipboard: copy and cut in octet fields must
// leave it as it was.
void tst_InputForm::clipboardKeys_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("clipboardAfter");

    QTest::addRow("Ctrl+V pastes nothing") << "MacEdit1"
                                           << ""
                                           << "ab"
                                           << "<C-v>"
                                           << ""
                                           << "MacEdit1"
                                           << "ab";
    // Pasted "AB12" is cut to two characters and lower-cased, filling the field and advancing
    // focus.
    QTest::addRow("Shift+Insert pastes, limited and lower-cased, and advances") << "MacEdit1"
                                                                                << ""
                                                                                << "AB12"
                                                                                << "<S-Ins>"
                                                                                << "ab"
                                                                                << "MacEdit2"
                                                                                << "AB12";
    QTest::addRow("Shift+Insert of the same two over the selected text advances") << "MacEdit2"
                                                                                  << "ab"
                                                                                  << "ab"
                                                                                  << "<Home><S-End><S-Ins>"
                                                                                  << "ab"
                                                                                  << "MacEdit3"
                                                                                  << "ab";
    // A full field without a selection takes nothing from the paste, and focus stays.
    QTest::addRow("Shift+Insert into a full field changes nothing") << "MacEdit2"
                                                                    << "ab"
                                                                    << "cd"
                                                                    << "<S-Ins>"
                                                                    << "ab"
                                                                    << "MacEdit2"
                                                                    << "cd";
    QTest::addRow("Shift+Insert of one character stays") << "MacEdit3"
                                                         << ""
                                                         << "F"
                                                         << "<S-Ins>"
                                                         << "f"
                                                         << "MacEdit3"
                                                         << "F";
    // Pasting skips the typed-key filter, so non-hex "zz" is kept and still advances.
    QTest::addRow("pasted non-hex is not filtered") << "MacEdit1"
                                                    << ""
                                                    << "zz"
                                                    << "<S-Ins>"
                                                    << "zz"
                                                    << "MacEdit2"
                                                    << "zz";
    QTest::addRow("Ctrl+C copies nothing") << "MacEdit1"
                                           << "1b"
                                           << "keep"
                                           << "<Home><S-End><C-c>"
                                           << "1b"
                                           << "MacEdit1"
                                           << "keep";
    QTest::addRow("Ctrl+V in the name field pastes") << "ComputerNameEdit"
                                                     << ""
                                                     << "PC-01"
                                                     << "<C-v>"
                                                     << "PC-01"
                                                     << "ComputerNameEdit"
                                                     << "PC-01";
    QTest::addRow("name keeps typed case and punctuation") << "ComputerNameEdit"
                                                           << ""
                                                           << ""
                                                           << "AB:-g "
                                                           << "AB:-g "
                                                           << "ComputerNameEdit"
                                                           << "";
    // A CR LF pair becomes a single blank, as do a lone LF and a lone CR: "a\r\nb\nc\rd" gives "a
    // b c d".
    QTest::addRow("pasted line breaks become blanks") << "ComputerNameEdit"
                                                      << ""
                                                      << "a\r\nb\nc\rd"
                                                      << "<C-v>"
                                                      << "a b c d"
                                                      << "ComputerNameEdit"
                                                      << "a\r\nb\nc\rd";
    const QString withNul = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b");
    QTest::addRow("a pasted NUL becomes a blank") << "ComputerNameEdit"
                                                  << "" << withNul << "<C-v>"
                                                  << "a b"
                                                  << "ComputerNameEdit" << withNul;
}

void tst_InputForm::clipboardKeys()
{
    QFETCH(QString, field);
    QFETCH(QString, initial);
    QFETCH(QString, clipboard);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(QString, focus);
    QFETCH(QString, clipboardAfter);

    Edit(field)->setText(initial);
    QVERIFY(ShowForm());
    // The clipboard is set after the form is shown, just before the keys run.
    QApplication::clipboard()->setText(clipboard);
    Edit(field)->setFocus(Qt::MouseFocusReason);
    Edit(field)->deselect();
    Edit(field)->end(false);

    TypeScript(keys);
    QCOMPARE(Edit(field)->text(), text);
    QCOMPARE(FocusName(), focus);
    QCOMPARE(QApplication::clipboard()->text(), clipboardAfter);
}

void tst_InputForm::programTextIsLowerCasedInOctetsOnly()
{
    // Program-set octets are lower-cased, while the name keeps its case; "1" and "" pass through
    // unchanged.
    SetTexts("MyPC", {"AB", "Cd", "eF", "0A", "1", ""});
    QCOMPARE(Texts(), QStringList({"MyPC", "ab", "cd", "ef", "0a", "1", ""}));

    // The context menu's Paste goes through the same slot as Shift+Insert.
    QVERIFY(ShowForm());
    QApplication::clipboard()->setText("FE");
    Edit("MacEdit6")->setFocus(Qt::MouseFocusReason);
    // paste() into the sixth field advances to OK just as a typed second digit would.
    Edit("MacEdit6")->paste();
    QCOMPARE(Edit("MacEdit6")->text(), "fe");
    QCOMPARE(FocusName(), "OkButton");
}

void tst_InputForm::nameTakesAnyTextWhole_data()
{
    // how: "paste" (Ctrl+V), "insert" (as a drop inserts) or "set" (SetComputerName). Texts are UTF-8.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("name");

    QByteArray longName;
    // The size grows by one per pass, so the string stops at exactly 100,000 digits repeating 0 to
    // 9.
    for (int i = 0; longName.size() < 100000; ++i)
        longName += QByteArray::number(i % 10);
    // Four bytes with two NULs; each NUL must become a blank, including the trailing one: "a b ".
    const QByteArray nul("a\0b\0", 4);
    const QByteArray bom("\xEF\xBB\xBFPC-01");
    for (const char *how : {"paste", "insert", "set"}) {
        QTest::addRow("%s, 100,000 characters", how) << how << longName << longName;
        QTest::addRow("%s, NULs become blanks", how) << how << nul << QByteArray("a b ");
        QTest::addRow("%s, U+FEFF first is kept", how) << how << bom << bom;
    }
}

// Each row checks that the edit's UTF-8 text and GetComputerName both equal the expected bytes.
void tst_InputForm::nameTakesAnyTextWhole()
{
    QFETCH(QString, how);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, name);

    QLineEdit *const edit = Edit("ComputerNameEdit");
    // Every character, a leading U+FEFF too (QString::fromUtf8 would drop it).
    const QString typed = Utf8ToQString(text.toStdString());
    // "set" works on a hidden form; "paste" and "insert" need it shown with the name field
    // focused.
    if (how == "set") {
        FForm->SetComputerName(text.toStdString());
    } else {
        QVERIFY(ShowForm());
        edit->setFocus(Qt::MouseFocusReason);
        if (how == "paste") {
            QApplication::clipboard()->setText(typed);
            TypeScript("<C-v>");
        } else {
            edit->insert(typed);
        }
    }
    QCOMPARE(edit->text().toUtf8(), name);
    QCOMPARE(QByteArray::fromStdString(FForm->GetComputerName()), name);
}

void tst_InputForm::closeCheck_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("octets");
    QTest::addColumn<QString>("message"); // empty: the dialog closes with OK
    QTest::addColumn<QString>("focus");

    // Octet values that all pass the check, used where only the name is under test.
    const QStringList full{"00", "1b", "2c", "3d", "4e", "5f"};
    QTest::addRow("all empty: the name first") << "" << QStringList(6) << NameMissing << "ComputerNameEdit";
    QTest::addRow("name empty, octets full") << "" << full << NameMissing << "ComputerNameEdit";
    QTest::addRow("third octet is the first empty one")
        << "pc" << QStringList({"00", "1b", "", "3d", "", "5f"}) << MacMissing << "MacEdit3";
    QTest::addRow("sixth octet empty")
        << "pc" << QStringList({"00", "1b", "2c", "3d", "4e", ""}) << MacMissing << "MacEdit6";
    // "g1" fails at MacEdit4 before the empty MacEdit5 is reached, so the first bad field in order
    // gets the focus.
    QTest::addRow("non-hex octet fails like an empty one")
        << "pc" << QStringList({"00", "1b", "2c", "g1", "", "5f"}) << MacMissing << "MacEdit4";
    QTest::addRow("one digit per field passes") << "pc" << QStringList({"1", "2", "3", "a", "b", "c"}) << ""
                                                << "";
    // A name of blanks passes, so the name is not trimmed before the emptiness check.
    QTest::addRow("a name of blanks passes") << "   " << full << ""
                                             << "";
    QTest::addRow("blanks around the name are kept") << " pc 1 " << full << ""
                                                     << "";
}

void tst_InputForm::closeCheck()
{
    QFETCH(QString, name);
    QFETCH(QStringList, octets);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    SetTexts(name, octets);
    const QStringList before = Texts();
    QVERIFY(ShowForm());
    QSignalSpy finished(FForm, &QDialog::finished);
    // A mouse click on OK triggers the same check as Return.
    QTest::mouseClick(Child("OkButton"), Qt::LeftButton);

    // Fields are unchanged whether OK is accepted or refused.
    QCOMPARE(Texts(), before);
    // Accepted path: no box, one finished signal with Accepted, the form hidden, and the name read
    // back exactly, blanks included.
    if (message.isEmpty()) {
        QVERIFY(FBoxes.Boxes.isEmpty());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
        QVERIFY(FForm->isHidden());
        QCOMPARE(Utf8ToQString(FForm->GetComputerName()), name);
        return;
    }
    // Refused path: exactly one plain, application-modal box owned by the form, the form stays
    // open, and focus moves to the failing field.
    QCOMPARE(FBoxes.Boxes.size(), 1);
    const TShownBox call = FBoxes.Boxes.first();
    QCOMPARE(call.Parent, FForm.data());
    QCOMPARE(call.Caption, QStringLiteral("入力エラー"));
    QCOMPARE(call.Text, message);
    QCOMPARE(call.Icon, QMessageBox::NoIcon);
    // Application-modal, so Wayland compositors give it a title bar; the owner is blocked anyway.
    QCOMPARE(call.ApplicationModal, true);
    QCOMPARE(finished.count(), 0);
    QVERIFY(FForm->isVisible());
    QCOMPARE(FocusName(), focus);
    // The failing field's whole text is selected; for an empty field both sides are empty.
    QCOMPARE(FocusSelection(), Edit(focus)->text());
}

void tst_InputForm::closeCheckReportsOneFieldPerAttemptInOrder()
{
    QVERIFY(ShowForm());
    QSignalSpy finished(FForm, &QDialog::finished);
    QStringList messages;
    QStringList focus;
    // Presses Return on the focused widget and records the message and focus only when a new box
    // was reported.
    const auto attempt = [&] {
        const qsizetype seen = FBoxes.Boxes.size();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (FBoxes.Boxes.size() > seen) {
            messages << FBoxes.Boxes.last().Text;
            focus << FocusName();
        }
    };
    // Trace: empty form refuses at the name; "pc" goes into the name, then refusal moves to
    // MacEdit1; "0011" fills two octets and the refusal lands on MacEdit3; "223344" fills three
    // more, leaving MacEdit6; "55" reaches OK and Return accepts.
    attempt();
    TypeScript("pc");
    attempt();
    TypeScript("0011");
    attempt();
    TypeScript("223344");
    QCOMPARE(FocusName(), "MacEdit6");
    attempt();
    TypeScript("55");
    QCOMPARE(FocusName(), "OkButton");
    QCOMPARE(finished.count(), 0);
    attempt();

    QCOMPARE(messages, QStringList({NameMissing, MacMissing, MacMissing, MacMissing}));
    QCOMPARE(focus, QStringList({"ComputerNameEdit", "MacEdit1", "MacEdit3", "MacEdit6"}));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(FForm->result(), int(QDialog::Accepted));
    QCOMPARE(Utf8ToQString(FForm->GetComputerName()), "pc");
    // Hex renders the six bytes as lower-case hex, here "001122334455".
    QCOMPARE(Hex(FForm->GetMacAddress()), QByteArray("001122334455"));
}

void tst_InputForm::enterPressesOkExceptOnCancel_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");

    // Return on every control accepts, except on CancelButton, where it rejects.
    for (const QString &name : TabOrder)
        QTest::addRow("Return on %s", qPrintable(name))
            << name << int(Qt::Key_Return)
            << int(name == "CancelButton" ? QDialog::Rejected : QDialog::Accepted);
    QTest::addRow("keypad Enter on the name")
        << "ComputerNameEdit" << int(Qt::Key_Enter) << int(QDialog::Accepted);
    QTest::addRow("keypad Enter on Cancel") << "CancelButton" << int(Qt::Key_Enter) << int(QDialog::Rejected);
}

void tst_InputForm::enterPressesOkExceptOnCancel()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, result);

    SetTexts("pc", {"00", "1b", "2c", "3d", "4e", "5f"});
    const QStringList before = Texts();
    QVERIFY(ShowForm());
    QSignalSpy finished(FForm, &QDialog::finished);
    Child(focus)->setFocus(Qt::TabFocusReason);
    QCOMPARE(FocusName(), focus);
    // Keypad Enter carries KeypadModifier, as a real keypad key does.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), result);
    // All fields are valid, so accepting shows no box and changes no text.
    QCOMPARE(Texts(), before);
    QVERIFY(FBoxes.Boxes.isEmpty());
}

void tst_InputForm::escapeDoesNothing_data()
{
    QTest::addColumn<QString>("focus");
    for (const QString &name : TabOrder)
        QTest::addRow("%s", qPrintable(name)) << name;
}

void tst_InputForm::escapeDoesNothing()
{
    QFETCH(QString, focus);

    // MacEdit3 is empty, so if Escape ran the OK check, a box would be reported.
    SetTexts("pc", {"00", "1b", "", "3d", "4e", "5f"});
    const QStringList before = Texts();
    QVERIFY(ShowForm());
    QSignalSpy finished(FForm, &QDialog::finished);
    Child(focus)->setFocus(Qt::TabFocusReason);
    // Both plain and Shift+Escape must leave the form open and the focus where it was.
    QTest::keyClick(Child(focus), Qt::Key_Escape);
    QTest::keyClick(Child(focus), Qt::Key_Escape, Qt::ShiftModifier);
    QVERIFY(FForm->isVisible());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(FocusName(), focus);
    QCOMPARE(Texts(), before);
    QVERIFY(FBoxes.Boxes.isEmpty());
}

void tst_InputForm::cancelAndCloseBoxExamineNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addRow("close box") << "close";
    QTest::addRow("Cancel button") << "click";
    QTest::addRow("Space on Cancel") << "space";
}

// The fields are empty after init, so any OK-style check here would have reported NameMissing; an
// empty Boxes proves none ran.
void tst_InputForm::cancelAndCloseBoxExamineNothing()
{
    QFETCH(QString, how);

    QVERIFY(ShowForm());
    QSignalSpy finished(FForm, &QDialog::finished);
    if (how == "close") {
        FForm->close();
    } else if (how == "click") {
        QTest::mouseClick(Child("CancelButton"), Qt::LeftButton);
    } else {
        Child("CancelButton")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(Child("CancelButton"), Qt::Key_Space);
    }
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    QVERIFY(FForm->isHidden());
    QVERIFY(FBoxes.Boxes.isEmpty());
}

void tst_InputForm::execRunsUntilAValidOkOrACancel()
{
    // A refused OK leaves exec() running; a later Cancel ends it.
    FForm->setWindowTitle("変更");
    SetTexts("pc", {"00", "1b", "2c", "3d", "", "5f"});
    QString modal;
    QString focusAtShow;
    QString selectionAtShow;
    // Runs inside exec's loop: records the modal widget and the focus at show, clicks OK (refused,
    // MacEdit5 empty), then queues a Cancel click for a later pass. The inner timer uses FForm as
    // context, so it is dropped if the form is gone.
    QTimer::singleShot(0, this, [&] {
        modal =
            QApplication::activeModalWidget() ? QApplication::activeModalWidget()->objectName() : QString();
        const auto *const focus = qobject_cast<QLineEdit *>(FForm->focusWidget());
        focusAtShow = focus ? focus->objectName() : QString();
        selectionAtShow = focus ? focus->selectedText() : QString();
        QTest::mouseClick(Child("OkButton"), Qt::LeftButton);
        QTimer::singleShot(0, FForm, [this] { QTest::mouseClick(Child("CancelButton"), Qt::LeftButton); });
    });
    QCOMPARE(FForm->exec(), int(QDialog::Rejected));
    // The object name "InputForm" identifies the form as the active modal widget.
    QCOMPARE(modal, "InputForm");
    QCOMPARE(focusAtShow, "ComputerNameEdit");
    QCOMPARE(selectionAtShow, "pc");
    QCOMPARE(FBoxes.Boxes.size(), 1);
    QCOMPARE(FBoxes.Boxes.first().Text, MacMissing);

    // Shown again, it accepts once the field is filled and keeps its texts while hidden.
    Edit("MacEdit5")->setText("4e");
    // Boxes still holds one entry after this accept, so the valid OK reported nothing new.
    QTimer::singleShot(0, this, [this] { QTest::mouseClick(Child("OkButton"), Qt::LeftButton); });
    QCOMPARE(FForm->exec(), int(QDialog::Accepted));
    QVERIFY(FForm->isHidden());
    // The title set before the first exec survives hiding and a second exec.
    QCOMPARE(FForm->windowTitle(), "変更");
    QCOMPARE(Utf8ToQString(FForm->GetComputerName()), "pc");
    QCOMPARE(Hex(FForm->GetMacAddress()), QByteArray("001b2c3d4e5f"));
    QCOMPARE(FBoxes.Boxes.size(), 1);
}

void tst_InputForm::readMacAddress_data()
{
    QTest::addColumn<QStringList>("octets");
    QTest::addColumn<QByteArray>("mac");

    QTest::addRow("six octets in order")
        << QStringList({"00", "1b", "2c", "3d", "4e", "5f"}) << QByteArray::fromHex("001b2c3d4e5f");
    QTest::addRow("0a and ff") << QStringList({"0a", "ff", "a0", "0f", "ff", "0a"})
                               << QByteArray::fromHex("0affa00fff0a");
    QTest::addRow("zero bytes stay") << QStringList(6, "00") << QByteArray(6, '\0');
    // A single digit is the byte's value: "1" reads as 0x01, not 0x10.
    QTest::addRow("one digit is its value")
        << QStringList({"1", "2", "3", "a", "b", "f"}) << QByteArray::fromHex("0102030a0b0f");
}

void tst_InputForm::readMacAddress()
{
    QFETCH(QStringList, octets);
    QFETCH(QByteArray, mac);

    SetTexts("pc", octets);
    const TBytes read = FForm->GetMacAddress();
    // GetMacAddress always yields six bytes here, one per field.
    QCOMPARE(int(read.size()), 6);
    QCOMPARE(Hex(read), mac.toHex());
}

void tst_InputForm::writeMacAddress_data()
{
    QTest::addColumn<QByteArray>("mac");
    QTest::addColumn<QStringList>("octets");
    QTest::addColumn<QByteArray>("readBack");

    const QByteArray six = QByteArray::fromHex("001b2c3d4e5f");
    QTest::addRow("six bytes") << six << QStringList({"00", "1b", "2c", "3d", "4e", "5f"}) << six;
    QTest::addRow("0a and ff in lower case")
        << QByteArray::fromHex("0AFF0A0AFFFF") << QStringList({"0a", "ff", "0a", "0a", "ff", "ff"})
        << QByteArray::fromHex("0aff0a0affff");
    // A short address leaves the trailing fields empty, and those read back as zero bytes.
    QTest::addRow("four bytes leave the last two empty")
        << QByteArray::fromHex("a1b2c3d4") << QStringList({"a1", "b2", "c3", "d4", "", ""})
        << QByteArray::fromHex("a1b2c3d40000");
    // Bytes past the sixth are not shown and do not read back.
    QTest::addRow("eight bytes show the first six")
        << QByteArray::fromHex("001b2c3d4e5f6071") << QStringList({"00", "1b", "2c", "3d", "4e", "5f"})
        << six;
    QTest::addRow("empty empties all six") << QByteArray() << QStringList(6) << QByteArray(6, '\0');
}

void tst_InputForm::writeMacAddress()
{
    QFETCH(QByteArray, mac);
    QFETCH(QStringList, octets);
    QFETCH(QByteArray, readBack);

    // Every field is pre-filled with "99", so each row shows SetMacAddress overwrites or empties
    // all six, as in the four-byte row, where fields 5 and 6 end empty.
    SetTexts("pc", QStringList(6, "99"));
    // The QByteArray's bytes are copied into the form's byte type.
    FForm->SetMacAddress(TBytes(mac.begin(), mac.end()));
    // mid(1) drops the name and leaves the six octets.
    QCOMPARE(Texts().mid(1), octets);
    QCOMPARE(Hex(FForm->GetMacAddress()), readBack.toHex());
}

void tst_InputForm::writesBeforeShowingLeaveFocusInNameField()
{
    FForm->SetComputerName("Box");
    FForm->SetMacAddress(FromHex("001b2c3d4e5f"));
    QVERIFY(ShowForm());
    // Setting fields before show does not move focus: it opens in the name field with "Box"
    // selected.
    QCOMPARE(FocusName(), "ComputerNameEdit");
    QCOMPARE(FocusSelection(), "Box");

    // A 4-byte address opens with the last two fields empty, and OK is refused at the fifth.
    delete FForm;
    // A new form for the second half, so the first form's state cannot carry over.
    FForm = new TInputForm(FOwner.get(), FBoxes);
    FForm->SetComputerName("Box");
    FForm->SetMacAddress(FromHex("a1b2c3d4"));
    QVERIFY(ShowForm());
    QCOMPARE(FocusName(), "ComputerNameEdit");
    QTest::mouseClick(Child("OkButton"), Qt::LeftButton);
    QCOMPARE(FBoxes.Boxes.size(), 1);
    QCOMPARE(FBoxes.Boxes.first().Text, MacMissing);
    // The four-byte address leaves MacEdit5 empty, so OK is refused there.
    QCOMPARE(FocusName(), "MacEdit5");
}

void tst_InputForm::centredOverOwnerAndKeptOnDesktop_data()
{
    QTest::addColumn<QRect>("owner");
    QTest::addRow("wide owner") << QRect(100, 100, 400, 300);
    // 201 and 84 give odd differences from the form's frame size, which integer division
    // truncates.
    QTest::addRow("narrow owner, odd differences truncated") << QRect(300, 250, 201, 84);
    // Centring here puts the form past the desktop's left and top edges, so both coordinates are
    // clamped.
    QTest::addRow("off the left and top edges") << QRect(-300, -200, 200, 100);
}

void tst_InputForm::centredOverOwnerAndKeptOnDesktop()
{
    QFETCH(QRect, owner);

    FOwner->setGeometry(owner);
    // Polled, since the move can reach the widget a little after setGeometry returns.
    QTRY_COMPARE(FOwner->geometry(), owner);
    QVERIFY(ShowForm());
    const QRect ownerFrame = FOwner->frameGeometry();
    const QRect frame = FForm->frameGeometry();
    const QRect desktop = FOwner->screen()->virtualGeometry();
    // Owner frame left plus half the width difference, truncated by integer division, but no less
    // than the virtual desktop's left; a 400-wide owner frame at 100 and a 290-wide form frame
    // give 155.
    const int left = std::max(ownerFrame.left() + (ownerFrame.width() - frame.width()) / 2, desktop.left());
    const int top = std::max(ownerFrame.top() + (ownerFrame.height() - frame.height()) / 2, desktop.top());
    QCOMPARE(frame.topLeft(), QPoint(left, top));
}

void tst_InputForm::destroyedDialogClearsInputForm()
{
    // The dialog is InputForm from its creation on.
    QCOMPARE(InputForm, FForm);
    delete FForm;
    QCOMPARE(InputForm, nullptr);
}

// Shows a real box through TQtMessageBoxes, owned by the form, and checks it is a plain,
// application-modal box with only OK.
void tst_InputForm::realMessageBoxIsPlainWithOnlyOk()
{
    QVERIFY(ShowForm());
    QString caption;
    QString text;
    // Initialised to Critical, with no buttons, so the NoIcon and Ok comparisons fail if the timer
    // never found a box.
    QMessageBox::Icon icon = QMessageBox::Critical;
    QMessageBox::StandardButtons buttons;
    Qt::WindowModality modality = Qt::NonModal;
    QWidget *parent = nullptr;
    QTimer::singleShot(0, this, [&] {
        QMessageBox *const box = FForm->findChild<QMessageBox *>();
        if (!box)
            return;
        // The parent is recorded only when this box is the active modal widget, so a matching
        // parent also proves it is the box the user faces.
        parent = QApplication::activeModalWidget() == box ? box->parentWidget() : nullptr;
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        modality = box->windowModality();
        box->button(QMessageBox::Ok)->click();
    });
    TQtMessageBoxes boxes;
    boxes.Show(FForm, QStringLiteral("入力エラー"), MacMissing, QMessageBox::NoIcon, true);
    QCOMPARE(caption, QStringLiteral("入力エラー"));
    QCOMPARE(text, MacMissing);
    QCOMPARE(icon, QMessageBox::NoIcon);
    QCOMPARE(buttons, QMessageBox::Ok);
    QCOMPARE(modality, Qt::ApplicationModal);
    QCOMPARE(parent, FForm.data());
    // Closing the box leaves the form itself open.
    QVERIFY(FForm->isVisible());
}

QTEST_MAIN(tst_InputForm)
#include "tst_inputform.moc"
