// The main window written plainly in Qt, as a Qt developer would in one function: the menu bar with
// its three menus, the list of computers read from the same settings file with QSettings, four
// buttons beside it, the same font. The start-up floor: what any window that shows this much costs.

#include "bench/ShownProbe.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TShownProbe probe(&app);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Pellmora"));
    window.setFont(QFont(QStringLiteral("Tahoma"), 8));

    QMenu *const file = window.menuBar()->addMenu(QStringLiteral("ファイル"));
    file->addAction(QStringLiteral("終了"), &window, &QMainWindow::close);
    QMenu *const edit = window.menuBar()->addMenu(QStringLiteral("編集"));
    edit->addAction(QStringLiteral("追加"));
    edit->addAction(QStringLiteral("変更"));
    edit->addAction(QStringLiteral("削除"));
    QMenu *const wake = window.menuBar()->addMenu(QStringLiteral("操作"));
    wake->addAction(QStringLiteral("WakeOnLan"));

    auto *const central = new QWidget(&window);
    auto *const row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 2, 0);
    auto *const list = new QListWidget(central);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    row->addWidget(list);
    auto *const buttons = new QVBoxLayout;
    for (const char *caption : {"WakeOnLan", "追加", "変更", "削除"})
        buttons->addWidget(new QPushButton(QString::fromUtf8(caption), central));
    buttons->addStretch();
    row->addLayout(buttons);
    window.setCentralWidget(central);

    // The settings file beside the program's name in the working directory, as the program reads it.
    QSettings settings(
        QDir::current().filePath(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                                 QStringLiteral(".INI")),
        QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return 3;
    const int count = settings.value(QStringLiteral("Settings/ComputerCount"), 0).toInt();
    for (int i = 1; i <= count; ++i) {
        settings.beginGroup(QStringLiteral("ComputerInfo%1").arg(i));
        auto *const item =
            new QListWidgetItem(settings.value(QStringLiteral("ComputerName")).toString(), list);
        item->setData(Qt::UserRole,
                      QByteArray::fromHex(settings.value(QStringLiteral("MacAddress")).toByteArray()));
        settings.endGroup();
    }

    window.resize(253, 149 + window.menuBar()->sizeHint().height());
    window.show();
    return app.exec();
}
