#pragma once

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>

class QLocalServer;
class QWidget;

// One window per settings file: the first start listens on a local socket named for the file, and
// a later start on the same file asks it to come to the front instead of opening a second window
// whose save would drop what the first one changed.

// The socket for the settings file at path: "pellmora-<SettingsInstanceKey>" in the user's runtime
// directory, so each user has their own. Empty when there is no runtime directory: another user
// could then take the name, so starts are not matched up at all.
QString InstanceServerName(const std::filesystem::path &settingsFile);

// Asks the start listening at name to bring its window to the front. True when one took the
// request; false when none listens (also for a socket a crashed start left behind).
bool ActivateRunningInstance(const QString &name);

// Listens at name, replacing a socket no one listens at any more, for this user only; each
// request runs onActivate.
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
