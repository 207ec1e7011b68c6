#include "qt/mainwindow/PellmoraUnit1.h"
#include "qt/startup/Startup.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace {

// The libraries of /proc/self/maps whose path holds one of parts.
QStringList MappedLibraries(const QStringList &parts)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no /proc/self/maps)")};
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        for (const QString &part : parts) {
            if (line.contains('/') && path.contains(part) && !found.contains(path))
                found.append(path);
        }
    }
    return found;
}

// Notes what is mapped once the main window's first expose is painted, then ends the event loop.
class TFirstPaintProbe : public QObject
{
public:
    explicit TFirstPaintProbe(QStringList parts) : FParts(std::move(parts))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool Painted() const { return FPainted; }
    const QStringList &Mapped() const { return FMapped; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!FSeen && event->type() == QEvent::Expose && Form1 && watched == Form1->windowHandle() &&
            Form1->windowHandle()->isExposed()) {
            FSeen = true;
            // Posted now, so it runs before what the start-up itself leaves until after the paint.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    FPainted = true;
                    FMapped = MappedLibraries(FParts);
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    const QStringList FParts;
    bool FSeen = false;
    bool FPainted = false;
    QStringList FMapped;
};

} // namespace

class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    // The program's start-up, with a list, paints its window without loading an image-format plugin
    // (the menu bar's extension icon used to: Qt reads a style's icon file as the icon is made, and
    // the first image read loads every plugin) or Qt Network (this test links what the program's
    // start-up links). First, before anything else here reads an image.
    void windowIsPaintedWithoutImagePluginsOrQtNetwork()
    {
        QTemporaryDir folder;
        QTemporaryDir runtime;
        QVERIFY(folder.isValid() && runtime.isValid());
        const QString oldFolder = QDir::currentPath();
        const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        const auto restore = qScopeGuard([&] {
            QDir::setCurrent(oldFolder);
            if (hadRuntime)
                qputenv("XDG_RUNTIME_DIR", oldRuntime);
            else
                qunsetenv("XDG_RUNTIME_DIR");
        });
        QVERIFY(QDir::setCurrent(folder.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QFile list(QFile::decodeName(CurrentSettingsFilePath().c_str()));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("[Settings]\r\nComputerCount=2\r\n[ComputerInfo1]\r\nComputerName=\xe4\xbd\x90\xe8\x97\xa4"
                   "PC\r\nMacAddress=001B21000000\r\n[ComputerInfo2]\r\nComputerName=pc0002\r\n"
                   "MacAddress=001B21000001\r\n");
        list.close();
        TFirstPaintProbe probe({QStringLiteral("/imageformats/"), QStringLiteral("libQt6Network")});
        const int code = RunPellmoraWindow();
        QCOMPARE(code, 0);
        QVERIFY(probe.Painted());
        QCOMPARE(probe.Mapped(), QStringList());
    }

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
