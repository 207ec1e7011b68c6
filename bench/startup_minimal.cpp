// The least a Qt Widgets program does to show a window: the start-up floor.

#include "bench/ShownProbe.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TShownProbe probe(&app);
    QMainWindow window;
    window.show();
    return app.exec();
}
