/*
 * Drives TQtMessageBoxes through real QMessageBox windows and checks what the user would see. Each
 * test arms WhenUp before calling Ask or Show, because those calls block in the box's own event
 * loop until it closes. Inside that loop a zero-delay timer records the box's buttons, texts,
 * icon, modality, parent or geometry into locals, then dismisses it. The comparisons run only
 * after Ask or Show has returned. TShowing lets a box be opened from inside a window's first show
 * event, so placement can be checked while that window is not yet on the screen.
 */
#include "qt/common/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <utility>

// A window that runs OnShow in its show event, as the main window loads its list there.
class TShowing : public QMainWindow
{
public:
    // Run at most once: showEvent swaps it for nullptr before calling it, so a later show of the
    // same window opens no second box.
    std::function<void()> OnShow;

protected:
    void showEvent(QShowEvent *event) override
    {
        // The base handler runs first so the window's own show handling is complete before OnShow
        // opens a box over it.
        QMainWindow::showEvent(event);
        if (OnShow)
            std::exchange(OnShow, nullptr)();
    }
};

// The real message boxes, as the program shows them.
class tst_MessageBoxes : public QObject
{
    Q_OBJECT

private:
    // Runs look on the box once it is up; look dismisses it.
    static void WhenUp(const std::function<void(QMessageBox *)> &look)
    {
        // A zero-delay timer fires only when an event loop runs; here that is the modal loop of
        // the box opened by the following Ask or Show call, so WhenUp must be called before that
        // call.
        QTimer::singleShot(0, [look] {
            // The box is taken as the active modal widget; QVERIFY returns only from this lambda,
            // so look is skipped when no message box is up.
            auto *const box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            look(box);
        });
    }

private slots:
    // Each row names how the box is dismissed and the StandardButton that Ask must return; Escape,
    // Enter and the close box all yield Cancel, Enter because Cancel is the default button.
    void questionHasYesNoAndCancelWithCancelTheDefault_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("answer");
        QTest::addRow("はい") << "yes" << int(QMessageBox::Yes);
        QTest::addRow("いいえ") << "no" << int(QMessageBox::No);
        QTest::addRow("キャンセル") << "cancel" << int(QMessageBox::Cancel);
        QTest::addRow("Escape") << "escape" << int(QMessageBox::Cancel);
        QTest::addRow("Enter takes the default") << "enter" << int(QMessageBox::Cancel);
        QTest::addRow("the close box") << "close" << int(QMessageBox::Cancel);
    }
    // The lambda only captures values while the box is up; QCOMPARE inside it would return from
    // the lambda alone, so every comparison waits until Ask has returned.
    void questionHasYesNoAndCancelWithCancelTheDefault()
    {
        QFETCH(QString, press);
        QFETCH(int, answer);
        QMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        Qt::WindowModality modality = Qt::NonModal;
        QWidget *parent = nullptr;
        QAbstractButton *defaultButton = nullptr;
        QAbstractButton *cancelButton = nullptr;
        QStringList texts;
        WhenUp([&](QMessageBox *box) {
            buttons = box->standardButtons();
            // Texts are collected in Yes, No, Cancel order, with an empty string for a missing
            // button, so the list comparison shows which button is absent.
            for (const auto button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
                texts << (box->button(button) ? box->button(button)->text() : QString());
            icon = box->icon();
            modality = box->windowModality();
            parent = box->parentWidget();
            defaultButton = box->defaultButton();
            cancelButton = box->button(QMessageBox::Cancel);
            const std::map<QString, QMessageBox::StandardButton> clicks{
                {"yes", QMessageBox::Yes}, {"no", QMessageBox::No}, {"cancel", QMessageBox::Cancel}};
            // "yes", "no" and "cancel" click that button; "close" closes the box; the remaining
            // rows, "escape" and "enter", send Escape or Return.
            if (const auto click = clicks.find(press); click != clicks.end()) {
                if (QAbstractButton *const button = box->button(click->second))
                    button->click();
                else
                    box->done(-1); // a button the box lacks
            } else if (press == "close") {
                box->close();
            } else {
                QTest::keyClick(box, press == "escape" ? Qt::Key_Escape : Qt::Key_Return);
            }
        });
        // Ask blocks here, in the box's modal loop, until the WhenUp lambda dismisses it.
        TQtMessageBoxes boxes;
        const QMessageBox::StandardButton got =
            boxes.Ask(&window, QStringLiteral("Pellmora"), QStringLiteral("?"), QMessageBox::Warning, true);
        QCOMPARE(int(got), answer);
        QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // As Windows shows them on a Japanese system.
        QCOMPARE(texts, QStringList({"はい", "いいえ", "キャンセル"}));
        QCOMPARE(icon, QMessageBox::Warning);
        QCOMPARE(modality, Qt::ApplicationModal);
        QCOMPARE(parent, &window);
        QVERIFY(cancelButton);
        // Comparing the default button with the Cancel button itself is what makes the "enter" row
        // answer Cancel.
        QCOMPARE(defaultButton, cancelButton);
    }

    // A box for a window not yet on the screen (the load's report at the first show) stands in
    // the middle of the screen, not where the hidden window lies; one for a shown window stands
    // over it.
    void boxOfAWindowNotYetShownIsCentredOnTheScreen_data()
    {
        // "hidden" never shows the form, "showing" asks from inside its first show event, and
        // "shown" moves and shows it before asking.
        QTest::addColumn<bool>("question");
        QTest::addColumn<QString>("window");
        QTest::addRow("box, window hidden") << false << "hidden";
        QTest::addRow("question, window hidden") << true << "hidden";
        QTest::addRow("box, in the window's first show event") << false << "showing";
        QTest::addRow("box, window shown") << false << "shown";
        QTest::addRow("question, window shown") << true << "shown";
    }
    void boxOfAWindowNotYetShownIsCentredOnTheScreen()
    {
        QFETCH(bool, question);
        QFETCH(QString, window);
        const bool shown = window == "shown";
        TShowing form;
        // The geometry is set even for a hidden form, so a box centred over it would sit near
        // 126,74, the centre of 0,0 253x149, and not at the screen centre; this lets the check
        // tell the two cases apart.
        form.setGeometry(0, 0, 253, 149);
        if (shown) {
            // Moved off the origin so the shown window's centre differs from the hidden case.
            form.move(250, 200);
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
        }
        QRect geometry;
        WhenUp([&](QMessageBox *box) {
            geometry = box->geometry();
            // done(Cancel) ends the box without pressing a button, so Ask and Show both end the
            // same way.
            box->done(QMessageBox::Cancel);
        });
        TQtMessageBoxes boxes;
        const QString text =
            QStringLiteral("/tmp/pellmora.INI を読み込めません (通常のファイルではありません)");
        const auto ask = [&] {
            if (question)
                boxes.Ask(&form, QStringLiteral("Pellmora"), text, QMessageBox::Warning, true);
            else
                boxes.Show(&form, QStringLiteral("Pellmora"), text, QMessageBox::Critical, true);
        };
        // The box opens during show(), and its modal loop runs inside that call, so by the time
        // show() returns the box has been closed and its geometry recorded.
        if (window == "showing") {
            form.OnShow = ask;
            form.show();
        } else {
            ask();
        }
        // An invalid rectangle means the WhenUp lambda never ran.
        QVERIFY(geometry.isValid());
        const QPoint want = shown ? form.geometry().center() : form.screen()->availableGeometry().center();
        // Distance is the Manhattan length between centres: 60 pixels are allowed over a shown
        // window, only 6 at the screen centre; a box centred at 963,541 against 960,540 gives 4
        // and passes.
        QVERIFY2((geometry.center() - want).manhattanLength() <= (shown ? 60 : 6),
                 qPrintable(QStringLiteral("box at %1,%2 %3x%4, expected its centre near %5,%6")
                                .arg(geometry.x())
                                .arg(geometry.y())
                                .arg(geometry.width())
                                .arg(geometry.height())
                                .arg(want.x())
                                .arg(want.y())));
    }
};

// QTEST_MAIN builds a QApplication when widgets are linked, which the windows and boxes here need.
QTEST_MAIN(tst_MessageBoxes)
#include "tst_messageboxes.moc"
