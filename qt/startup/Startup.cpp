#include "qt/startup/Startup.h"

#include "qt/common/MessageBoxes.h"
#include "qt/mainwindow/PellmoraUnit1.h"
#include "qt/startup/SingleInstance.h"
#include "rules/Captions.h"
#include "settings/Settings.h"
#include "wol/UdpClient.h"

#include <QApplication>
#include <QIcon>

#include <memory>

namespace {

// Long enough for a first start that holds the claim to begin listening, even on a busy machine.
constexpr int FirstStartWaitMs = 5000;

} // namespace

int RunPellmora(int argc, char **argv, const std::function<void(QApplication &)> &beforeWindow)
{
    QApplication app(argc, argv);
    // The icon theme's icon where one is installed, else the one compiled in.
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("pellmora"), QIcon(QStringLiteral(":/icons/pellmora-256.png"))));
    QGuiApplication::setDesktopFileName(QStringLiteral("pellmora"));
    // The title the program goes by; window captions stay exactly as each window sets them.
    QApplication::setApplicationName(QString::fromUtf8(ApplicationTitle));
    if (beforeWindow)
        beforeWindow(app);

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
    std::unique_ptr<TInstanceServer> instanceServer;
    if (claim.Held()) {
        instanceServer = std::make_unique<TInstanceServer>(instanceName, [] {
            if (Form1)
                BringToFront(Form1);
        });
    }

    const auto boxes = std::make_shared<TQtMessageBoxes>();
    const auto makeUdpClient = []() -> std::unique_ptr<IDatagramSender> {
        return std::make_unique<TIdUDPClient>();
    };
    if (!CreateForm1(makeUdpClient, boxes, &CurrentSettingsFilePath))
        return 1;
    Form1->show();
    const int code = QApplication::exec();
    delete Form1;
    return code;
}
