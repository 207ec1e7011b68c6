#include "qt/startup/SingleInstance.h"

#include "settings/Settings.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

namespace {

const QByteArray ActivateLine = "activate\n";
const QByteArray ReplyLine = "ok\n";
// Short: a start that finds no answer soon runs on its own rather than keep the user waiting.
constexpr int ConnectTimeoutMs = 1000;
constexpr int ReplyTimeoutMs = 2000;

} // namespace

QString InstanceServerName(const std::filesystem::path &settingsFile)
{
    const QString runtimeDir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtimeDir.isEmpty())
        return QString();
    return QDir(runtimeDir)
        .filePath(QStringLiteral("pellmora-") + QString::fromStdString(SettingsInstanceKey(settingsFile)));
}

bool ActivateRunningInstance(const QString &name)
{
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    socket.write(ActivateLine);
    socket.flush();
    // The request is taken once it is sent; the reply only tells the first start got it.
    socket.waitForBytesWritten(ReplyTimeoutMs);
    socket.waitForReadyRead(ReplyTimeoutMs);
    return true;
}

TInstanceServer::TInstanceServer(const QString &name, std::function<void()> onActivate, QObject *parent)
    : QObject(parent), FServer(new QLocalServer(this)), FOnActivate(std::move(onActivate))
{
    if (name.isEmpty())
        return;
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    // Called only after no one answered at name: a socket file there is left from a crash.
    QLocalServer::removeServer(name);
    if (!FServer->listen(name))
        return;
    connect(FServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *const client = FServer->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                if (!client->canReadLine())
                    return;
                const QByteArray line = client->readLine();
                if (line == ActivateLine) {
                    client->write(ReplyLine);
                    FOnActivate();
                }
                client->disconnectFromServer();
            });
        }
    });
}

bool TInstanceServer::IsListening() const
{
    return FServer->isListening();
}

void BringToFront(QWidget *window)
{
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}
