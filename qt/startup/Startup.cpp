#include "qt/startup/Startup.h"

#include "qt/common/MessageBoxes.h"
#include "qt/mainwindow/PellmoraUnit1.h"
#include "qt/startup/DeferredIcons.h"
#include "qt/startup/SingleInstance.h"
#include "rules/Captions.h"
#include "settings/Settings.h"
#include "wol/UdpClient.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <utility>

namespace {

// Long enough for a first start that holds the claim to begin listening, even on a busy machine.
constexpr int FirstStartWaitMs = 5000;

// Work left until after the first paint still runs this long after the show without one (a window
// that opens minimised is never exposed), well within a second start's wait.
constexpr int FirstPaintLatestMs = 1000;

// Runs its work once: just after the first expose of the window it watches has been painted, or
// at the latest when its timer fires.
class TAfterFirstPaint : public QObject
{
public:
    TAfterFirstPaint(QWindow *window, std::function<void()> work, int latestMs)
        : QObject(window), FWork(std::move(work))
    {
        window->installEventFilter(this);
        QTimer::singleShot(latestMs, this, [this] { Run(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The expose is painted while it is handled; the work waits for the event loop after it.
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { Run(); });
        }
        return false;
    }

private:
    void Run()
    {
        if (!FWork)
            return;
        const std::function<void()> work = std::move(FWork);
        FWork = nullptr;
        deleteLater();
        work();
    }

    std::function<void()> FWork;
};

// The window icon as the files compiled in, each at its own size, so none is decoded until the
// system asks for that size; the icon theme's where one is installed.
QIcon PellmoraIcon()
{
    QIcon builtIn;
    for (const int size : {32, 48, 256})
        builtIn.addFile(QStringLiteral(":/icons/pellmora-%1.png").arg(size), QSize(size, size));
    return QIcon::fromTheme(QStringLiteral("pellmora"), builtIn);
}

} // namespace

void AfterFirstPaint(QWidget &window, std::function<void()> work)
{
    window.winId(); // the native window, so its expose can be watched
    new TAfterFirstPaint(window.windowHandle(), std::move(work), FirstPaintLatestMs);
}

int RunPellmora(int argc, char **argv, const std::function<void(QApplication &)> &beforeWindow)
{
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("pellmora"));
    // The title the program goes by; window captions stay exactly as each window sets them.
    QApplication::setApplicationName(QString::fromUtf8(ApplicationTitle));
    if (beforeWindow)
        beforeWindow(app);
    return RunPellmoraWindow();
}

int RunPellmoraWindow()
{
    // A second start on the same settings file shows the first one's window and ends, reading nothing.
    // The first is the start that holds the claim; another waits a moment for it to listen.
    const QString instanceName = InstanceServerName(CurrentSettingsFilePath());
    TInstanceClaim claim(instanceName);
    if (claim.HeldByAnother() && ActivateRunningInstance(instanceName, FirstStartWaitMs))
        return 0;
    // A first that didn't answer hangs: this start takes its place, so neither it nor a later start
    // waits on that one again. One that took the place first is asked as a first is.
    if (claim.HeldByAnother() && !claim.TakeOver() && claim.HeldByAnother() &&
        ActivateRunningInstance(instanceName, FirstStartWaitMs))
        return 0;

    const auto boxes = std::make_shared<TQtMessageBoxes>();
    const auto makeUdpClient = []() -> std::unique_ptr<IDatagramSender> {
        return std::make_unique<TIdUDPClient>();
    };
    // The menu bar's extension icon is read only if it is ever shown.
    UseStyleWithDeferredIcons();
    if (!CreateForm1(makeUdpClient, boxes, &CurrentSettingsFilePath))
        return 1;
    // A start the first didn't answer runs on its own, and leaves the first's socket alone.
    std::unique_ptr<TInstanceServer> instanceServer;
    const auto serve = [&claim, &instanceName, &instanceServer] {
        if (claim.Held() && !instanceServer) {
            instanceServer = std::make_unique<TInstanceServer>(instanceName, [] {
                if (Form1)
                    BringToFront(Form1);
            });
        }
    };
    // The load's report comes up before the window, in an event loop of its own: a second start
    // meanwhile is answered from there, and brings the report forward.
    QTimer::singleShot(0, [&serve] {
        if (QApplication::activeModalWidget())
            serve();
    });
    Form1->show();
    // Neither the icon nor the second start's server is in the first frame: both wait until it is
    // painted (a second start waits for the server meanwhile).
    AfterFirstPaint(*Form1, [&serve] {
        QApplication::setWindowIcon(PellmoraIcon());
        serve();
    });
    const int code = QApplication::exec();
    delete Form1;
    return code;
}
