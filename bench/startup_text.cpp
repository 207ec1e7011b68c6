// The least Qt Widgets program that shows text like the main window's: an empty window with one
// label holding the window's captions. It sets apart what any window with Japanese text pays at
// start-up (the font configuration, fallback fonts, shaping) from what this program adds.

#include "bench/ShownProbe.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TShownProbe probe(&app);
    QMainWindow window;
    window.setCentralWidget(
        new QLabel(QStringLiteral("ファイル 編集 操作 WakeOnLan 追加 変更 削除"), &window));
    window.show();
    return app.exec();
}
