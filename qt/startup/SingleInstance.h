#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <utility>

class QSocketNotifier;
class QWidget;

// A descriptor closed with its object.
class TDescriptor
{
public:
    explicit TDescriptor(int fd = -1) : FFd(fd) {}
    ~TDescriptor();
    TDescriptor(TDescriptor &&other) noexcept : FFd(other.Release()) {}
    TDescriptor &operator=(TDescriptor &&other) noexcept
    {
        std::swap(FFd, other.FFd);
        return *this;
    }
    int Fd() const { return FFd; }
    int Release() { return std::exchange(FFd, -1); }

private:
    int FFd;
};

// One window per settings file: the first start listens on a local socket named for the file, and
// a later start on the same file asks it to come to the front instead of opening a second window
// whose save would drop what the first one changed.

// The socket for the settings file at path: "pellmora-<SettingsInstanceKey>" in the user's runtime
// directory, so each user has their own. Empty when there is no runtime directory, or when the one
// there is another user's or others may write to it: another user could then take the name, so
// starts are not matched up at all. Without XDG_RUNTIME_DIR the folder is /tmp/runtime-<user>,
// checked through the folder it opened, and named through that open folder from then on.
QString InstanceServerName(const std::filesystem::path &settingsFile);

// The claim of this start to be the first on the settings file: an flock() on the lock file
// "<name>.lock", held while the object lives. The system drops it when the holder ends however it
// ends, so a lock can't go stale: what the file holds does not matter, and a file that can't be
// locked at all (unreadable, not a file) is replaced. Of two starts at the same moment only one
// holds it.
class TInstanceClaim
{
public:
    explicit TInstanceClaim(const QString &name);
    TInstanceClaim(const TInstanceClaim &) = delete;
    TInstanceClaim &operator=(const TInstanceClaim &) = delete;

    bool Held() const { return FFd.Fd() >= 0; }
    // Another running start holds it (false also when the lock can't be made at all).
    bool HeldByAnother() const { return FHeldByAnother; }

    // For a holder that did not answer (it hangs): gives its lock file's name to a new one that this
    // start holds, so this start and the later ones no longer wait on it. False, still not held,
    // when another start took it over first; HeldByAnother() then tells whether it holds it now.
    bool TakeOver();

private:
    bool Claim();

    QString FPath;
    TDescriptor FFd;
    bool FHeldByAnother = false;
    // The file another start held, so a take-over replaces that one and no newer one.
    dev_t FOtherDev = 0;
    ino_t FOtherIno = 0;
};

// Asks the start listening at name to bring its window to the front, trying for up to waitMs for a
// first start that is still coming up. True when one answered; false when none listens (also for a
// socket a crashed start left behind) or the one listening did not answer within the wait, or two
// seconds at least (it hangs).
bool ActivateRunningInstance(const QString &name, int waitMs = 0);

// Listens at name, replacing a socket no one listens at any more (or a hung start's), for this user
// only; each request runs onActivate. Only the holder of the claim may make one. A process out of
// descriptors still answers, one request at a time, through a descriptor it keeps spare.
class TInstanceServer : public QObject
{
public:
    TInstanceServer(const QString &name, std::function<void()> onActivate, QObject *parent = nullptr);
    ~TInstanceServer() override;
    TInstanceServer(const TInstanceServer &) = delete;
    TInstanceServer &operator=(const TInstanceServer &) = delete;
    bool IsListening() const;

private:
    class TClient;

    void Accept();

    const std::function<void()> FOnActivate;
    TDescriptor FFd;
    // Closed to make room for a request when the process has run out of descriptors.
    TDescriptor FSpare;
    QSocketNotifier *FNotifier = nullptr;
    // The socket file this server put at the name, removed at the end only if it is still there.
    QByteArray FPath;
    dev_t FDev = 0;
    ino_t FIno = 0;
};

// Shows the window normally if it is minimised and brings it to the front; a modal dialog the
// program has open (the entry dialog, a message box) stays above it and keeps the keyboard.
void BringToFront(QWidget *window);
