#pragma once

#include <functional>

class QApplication;
class QWidget;

// The program's start-up in order, and its event loop: the application object with its desktop
// file name and title "Pellmora"; the main window Form1 with the real UDP client and the settings
// file of this process (CurrentSettingsFilePath); then the window is shown and the loop runs until
// it closes. The window icon and the second start's server come once the first frame is painted
// (AfterFirstPaint). A start on a settings file another start of this user has open brings that
// one's window to the front and ends with 0 (SingleInstance.h). A failure to create the window shows the
// start-up error box and ends with 1, the window never shown and the settings file never read.
//
// app/main.cpp runs this as the program; the start-up benchmark runs it with a hook that watches
// for the first show, so both measure and ship the same code. beforeWindow runs once the
// application object exists, before the main window is created.
//
// Returns the exit code: 1 when the window could not be created, else what the event loop ended
// with (0 after a normal close).
int RunPellmora(int argc, char **argv, const std::function<void(QApplication &)> &beforeWindow = {});

// What RunPellmora runs once the application object exists and is named: the second start's check,
// the main window and the event loop. Tests run it in an application object of their own.
int RunPellmoraWindow();

// Runs work once the shown top-level window's first frame is painted (or, for a window that is never
// exposed, a second after this call), from the event loop: start-up work the first frame does not
// need waits behind it.
void AfterFirstPaint(QWidget &window, std::function<void()> work);
