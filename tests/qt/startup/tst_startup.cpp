#include "qt/startup/Startup.h"

#include <QTest>
#include <QWidget>

class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    // The work runs once, from the event loop after the window was painted, not in the call.
    void afterFirstPaintRunsOnceTheWindowIsPainted()
    {
        QWidget window;
        window.show();
        int runs = 0;
        bool paintedFirst = false;
        AfterFirstPaint(window, [&] {
            ++runs;
            paintedFirst = window.windowHandle()->isExposed();
        });
        QCOMPARE(runs, 0);
        QTRY_COMPARE(runs, 1);
        QVERIFY(paintedFirst);
        window.hide();
        window.show();
        QTest::qWait(1500);
        QCOMPARE(runs, 1);
    }

    // A window that is never exposed (one that opens minimised) still gets its work done.
    void afterFirstPaintRunsForAWindowNeverExposed()
    {
        QWidget window;
        int runs = 0;
        AfterFirstPaint(window, [&] { ++runs; });
        QVERIFY(!window.windowHandle()->isExposed());
        QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 5000);
        QTest::qWait(200);
        QCOMPARE(runs, 1);
    }
};

QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
