#pragma once

#include "win32/common/Windows.h"

#include <cstdint>
#include <optional>
#include <string>

// One Pellmora per settings file: the first start holds a named mutex for the file's instance
// key; a later start finds that start's main window and brings it to the front instead.
class TSingleInstance
{
public:
    // key: SettingsInstanceKey of the settings file (16 hex digits).
    explicit TSingleInstance(const std::string &key);
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance &) = delete;
    TSingleInstance &operator=(const TSingleInstance &) = delete;

    // Whether another process started on the same settings file holds it.
    bool AlreadyRunning() const { return FAlreadyRunning; }
    // The key as a number, for the main window's InstanceKeyProperty.
    std::uint64_t Key() const { return FKey; }

    // Brings the running start's main window to the front, or its open modal dialog or box, waiting a
    // few seconds for it to come up. Returns whether it was found; false at once when the only one
    // there does not answer (it hangs), so this start goes on.
    bool ActivateRunning() const;

private:
    HANDLE FMutex = nullptr;
    bool FAlreadyRunning = false;
    std::uint64_t FKey = 0;
};
