/*
 * Starts the Qt application with its icon, desktop file name and application name, then builds the
 * main window from a shared message-box service, a factory that makes a new UDP client on each
 * call, and the current settings file path. It shows the window and runs the event loop until the
 * user quits.
 */
#include "qt/dialog/MessageBoxes.h"
#include "qt/mainwindow/PellmoraUnit1.h"
#include "settings/Settings.h"
#include "wol/UdpClient.h"

#include <QApplication>
#include <QIcon>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("pellmora"), QIcon(QStringLiteral(":/icons/pellmora-256.png"))));
    QGuiApplication::setDesktopFileName(QStringLiteral("pellmora"));
    // The title the program goes by; window captions stay exactly as each window sets them.
    QApplication::setApplicationName(QStringLiteral("Pellmora"));

    const auto boxes = std::make_shared<TQtMessageBoxes>();
    const auto makeUdpClient = []() -> std::unique_ptr<IDatagramSender> {
        return std::make_unique<TIdUDPClient>();
    };
    // When CreateForm1 fails, no window exists, so the program exits with status 1 before any
    // event loop runs.
    if (!CreateForm1(makeUdpClient, boxes, &CurrentSettingsFilePath))
        return 1;
    Form1->show();
    app.exec();
    // Form1 is deleted only after the event loop returns, so the window lives for the whole run.
    delete Form1;
    return 0;
}
