// The program's own start-up, the very function qt/main.cpp runs, ending at the first show (see
// TShownProbe).

#include "bench/ShownProbe.h"
#include "qt/startup/Startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The application owns the probe.
    return RunPellmora(argc, argv, [](QApplication &app) { new TShownProbe(&app); });
}
