/*
 * Defines the main window, titled Pellmora, and the global Form1 pointer, which starts null.
 */
#include "mainwindow/PellmoraUnit1.h"

TForm1 *Form1 = nullptr;

TForm1::TForm1(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Pellmora"));
}
