#pragma once

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;
class QWidget;

// One window per settings file: the first start listens on a local socket named for the file, and
// a later start on the same file asks it to come to the front instead of opening a second window
// whose save would drop what the first one changed.

// The socket for the settings file at path: "pellmora-<SettingsInstanceKey>" in the user's runtime
// directory, so each user has their own. Empty when there is no runtime directory: another user
// could then take the name, so starts are not matched up at all.
QString InstanceServerName(const std::filesystem::path &settingsFile);

// The claim of this start to be the first on the settings file: the lock file "<name>.lock",
// held while the object lives and taken over from a start that died. Of two starts at the same
// moment only one holds it.
class TInstanceClaim
{
public:
    explicit TInstanceClaim(const QString &name);
    ~TInstanceClaim();
    TInstanceClaim(const TInstanceClaim &) = delete;
    TInstanceClaim &operator=(const TInstanceClaim &) = delete;

    bool Held() const { return FHeld; }
    // Another running start holds it (false also when the lock can't be made at all).
    bool HeldByAnother() const { return FHeldByAnother; }

private:
    std::unique_ptr<QLockFile> FLock;
    bool FHeld = false;
    bool FHeldByAnother = false;
};

// Asks the start listening at name to bring its window to the front, trying for up to waitMs for a
// first start that is still coming up. True when one took the request; false when none listens
// (also for a socket a crashed start left behind).
bool ActivateRunningInstance(const QString &name, int waitMs = 0);

// Listens at name, replacing a socket no one listens at any more, for this user only; each
// request runs onActivate. Only the holder of the claim may make one.
class TInstanceServer : public QObject
{
public:
    TInstanceServer(const QString &name, std::function<void()> onActivate, QObject *parent = nullptr);
    bool IsListening() const;

private:
    QLocalServer *const FServer;
    const std::function<void()> FOnActivate;
};

// Shows the window normally if it is minimised, raises it and makes it the active window.
void BringToFront(QWidget *window);
