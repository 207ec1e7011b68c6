// The main window written plainly in Qt, as a Qt developer would in one function: the menu bar with
// its three menus, a list of the same computers, four buttons beside it, the same font. The
// start-up floor: what any window that shows this much costs. Its rows come from memory
// ($PELLMORA_BENCH_ROWS of them, as many as the launcher gave the program), so the program's own
// reading of its file counts as the program's work.

#include "bench/BenchData.h"
#include "bench/ShownProbe.h"

#include <QApplication>
#include <QByteArray>
#include <QFont>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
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

    const int count = qEnvironmentVariableIntValue("PELLMORA_BENCH_ROWS");
    for (int i = 0; i < count; ++i) {
        auto *const item = new QListWidgetItem(QString::fromStdString(BenchComputerName(i)), list);
        const TBytes mac = BenchMacAddress(i);
        item->setData(Qt::UserRole, QByteArray(reinterpret_cast<const char *>(mac.data()),
                                               static_cast<qsizetype>(mac.size())));
    }

    window.resize(253, 149 + window.menuBar()->sizeHint().height());
    window.show();
    return app.exec();
}
