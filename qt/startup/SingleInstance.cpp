#include "qt/startup/SingleInstance.h"

#include "settings/Settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

namespace {

const QByteArray ActivateLine = "activate\n";
const QByteArray ReplyLine = "ok\n";
// Short: a start that finds no answer soon runs on its own rather than keep the user waiting.
constexpr int ConnectTimeoutMs = 1000;
constexpr int ReplyTimeoutMs = 2000;
// How often a start asks again for a first start that holds the claim but doesn't listen yet.
constexpr int RetryMs = 50;

} // namespace

QString InstanceServerName(const std::filesystem::path &settingsFile)
{
    const QString runtimeDir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtimeDir.isEmpty())
        return QString();
    return QDir(runtimeDir)
        .filePath(QStringLiteral("pellmora-") + QString::fromStdString(SettingsInstanceKey(settingsFile)));
}

TInstanceClaim::TInstanceClaim(const QString &name)
{
    if (name.isEmpty())
        return;
    FLock = std::make_unique<QLockFile>(name + QStringLiteral(".lock"));
    // Held as long as the window is open, however long: only a holder that died is taken over.
    FLock->setStaleLockTime(0);
    FHeld = FLock->tryLock(0);
    FHeldByAnother = !FHeld && FLock->error() == QLockFile::LockFailedError;
}

TInstanceClaim::~TInstanceClaim() = default;

bool ActivateRunningInstance(const QString &name, int waitMs)
{
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        socket.connectToServer(name);
        if (socket.waitForConnected(ConnectTimeoutMs))
            break;
        if (waited.elapsed() >= waitMs)
            return false;
        QThread::msleep(RetryMs);
    }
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
    // Made only by the claim's holder: a socket file at name is left from a start that died.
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
