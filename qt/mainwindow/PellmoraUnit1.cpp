/*
 * Builds the main window: a client area holding four buttons and the computer list, one action per
 * command, and a menu bar whose items mirror those actions. Buttons and menu items are bound to
 * the actions; each action's trigger runs its command in FCommands, and the list's user selection
 * changes reach FCommands as clicks. Control positions come from MainWindowLayout and are
 * recomputed whenever the client area is resized. Error boxes and questions go through the shared
 * IMessageBoxes, and Form1 points at the window from the end of construction until its
 * destruction.
 */
#include "qt/mainwindow/PellmoraUnit1.h"

#include "qt/common/FormFont.h"
#include "qt/common/MessageBoxes.h"
#include "qt/common/QtText.h"
#include "qt/dialog/InputFormUnit.h"
#include "qt/mainwindow/ActionBinding.h"
#include "qt/mainwindow/ComputerListBox.h"
#include "rules/Captions.h"
#include "rules/ErrorText.h"
#include "rules/Layout.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>

#include <algorithm>
#include <array>
#include <utility>

// Set in the constructor body; cleared by the destructor or by a CreateForm1 that failed.
TForm1 *Form1 = nullptr;

namespace {

QString Text(const char *utf8)
{
    // The rule tables hold their texts as UTF-8 C strings.
    return QString::fromUtf8(utf8);
}

// The client area below the menu bar. Its size hint is the layout's size, so the window opens at it.
class TClientArea : public QWidget
{
public:
    TClientArea(QWidget *parent, QSize designSize) : QWidget(parent), FDesignSize(designSize) {}
    void SetResizeHandler(std::function<void()> handler) { FOnResize = std::move(handler); }
    // The window is resized to this design size once it is built.
    QSize sizeHint() const override { return FDesignSize; }
    // A zero minimum lets the window shrink below the design size; Anchor then places the controls
    // for whatever size results.
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The base handler runs first, then the controls are laid out again; the handler is empty
        // until the constructor installs Anchor.
        QWidget::resizeEvent(event);
        if (FOnResize)
            FOnResize();
    }

private:
    const QSize FDesignSize;
    std::function<void()> FOnResize;
};

// Enter on a focused push button presses it, as the platform's buttons do in a dialog.
class TEnterPresses : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        auto *const button = qobject_cast<QPushButton *>(watched);
        // Other keys, and widgets that are not push buttons, pass on unchanged.
        if (!button || (key != Qt::Key_Return && key != Qt::Key_Enter))
            return false;
        // click() emits clicked, which runs the bound command if it is enabled; the key is then
        // consumed.
        button->click();
        return true;
    }
};

// A right click in the list does nothing: no selection, no current row, no focus.
class TRightClickIgnored : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // Press, release and double-click of the right button are swallowed before the view
            // sees them; other buttons pass through.
            return static_cast<QMouseEvent *>(event)->button() == Qt::RightButton;
        default:
            return false;
        }
    }
};

QRect ToQRect(const TRect &rect)
{
    // TRect's left, top, width and height map directly onto QRect's constructor.
    return QRect(rect.Left, rect.Top, rect.Width, rect.Height);
}

QPushButton *MakeButton(QWidget *parent, const QString &name)
{
    auto *const button = new QPushButton(parent);
    button->setObjectName(name);
    // No button acts as a default, so Enter presses a button only through TEnterPresses, and only
    // the focused one.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

TComputerListBox *MakeList(QWidget *parent)
{
    auto *const list = new TComputerListBox(parent);
    list->setObjectName(QStringLiteral("ListBox1"));
    list->setAccessibleName(QStringLiteral("Computers"));
    return list;
}

QObject *MakeActionList(QObject *parent)
{
    // A plain QObject that owns and groups the actions under one name; it draws nothing.
    auto *const list = new QObject(parent);
    list->setObjectName(QStringLiteral("ActionList1"));
    return list;
}

QAction *MakeAction(QObject *actionList, TCommand command)
{
    const TCommandText &text = CommandText(command);
    auto *const action = new QAction(Text(text.Caption), actionList);
    action->setObjectName(Text(text.Name));
    action->setProperty("category", Text(text.Category));
    return action;
}

QMenuBar *MakeMenuBar(QMainWindow *window)
{
    // menuBar() creates the window's bar on its first call, so this also installs it.
    QMenuBar *const bar = window->menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    return bar;
}

// The menu at index of the menu bar's table.
QMenu *MakeMenu(QMenuBar *bar, int index)
{
    // index must lie within MenuTexts; the constructor uses 0, 1 and 2 for the three menus.
    const TMenuText &text = MenuTexts[index];
    auto *const menu = new QMenu(Text(text.Caption), bar);
    menu->setObjectName(Text(text.Name));
    bar->addMenu(menu);
    return menu;
}

const TMenuItemText &MenuItem(int menu, int item)
{
    // Neither index is checked; each must lie within its table.
    return MenuTexts[menu].Items[item];
}

} // namespace

// The initialiser list builds the client area at the design size scaled to the screen's logical
// DPI, the buttons and list inside it, one action per command and the UDP client from the factory.
// It then builds the menus, whose items are bound to those actions, and FCommands over this
// window, the list and the UDP client. A throw from any of these leaves the constructor and is
// caught by CreateForm1.
TForm1::TForm1(const UdpClientFactory &makeUdpClient, std::shared_ptr<IMessageBoxes> boxes,
               SettingsPathProvider settingsPath, QWidget *parent)
    : QMainWindow(parent), FBoxes(std::move(boxes)), FDpi(static_cast<unsigned>(logicalDpiY())),
      FClientArea(new TClientArea(
          this, QSize(ScaleToDpi(MainClientWidth, FDpi), ScaleToDpi(MainClientHeight, FDpi)))),
      Button1(MakeButton(FClientArea, QStringLiteral("Button1"))), ListBox1(MakeList(FClientArea)),
      Button2(MakeButton(FClientArea, QStringLiteral("Button2"))),
      Button3(MakeButton(FClientArea, QStringLiteral("Button3"))),
      Button4(MakeButton(FClientArea, QStringLiteral("Button4"))), ActionList1(MakeActionList(this)),
      ApplicationCloseAction(MakeAction(ActionList1, TCommand::ApplicationClose)),
      WakeOnLanAction(MakeAction(ActionList1, TCommand::WakeOnLan)),
      ListAddAction(MakeAction(ActionList1, TCommand::ListAdd)),
      ListDeleteAction(MakeAction(ActionList1, TCommand::ListDelete)),
      ListEditAction(MakeAction(ActionList1, TCommand::ListEdit)),
      SaveSettingAction(MakeAction(ActionList1, TCommand::SaveSetting)),
      LoadSettingAction(MakeAction(ActionList1, TCommand::LoadSetting)), IdUDPClient1(makeUdpClient()),
      MainMenu1(MakeMenuBar(this)), N1(MakeMenu(MainMenu1, 0)), N3(MakeMenu(MainMenu1, 1)),
      N4(MakeMenu(MainMenu1, 2)),
      N2(AddMenuItem(N1, Text(MenuItem(0, 0).Name), Command(MenuItem(0, 0).Command))),
      N5(AddMenuItem(N3, Text(MenuItem(1, 0).Name), Command(MenuItem(1, 0).Command))),
      N6(AddMenuItem(N3, Text(MenuItem(1, 1).Name), Command(MenuItem(1, 1).Command))),
      N7(AddMenuItem(N3, Text(MenuItem(1, 2).Name), Command(MenuItem(1, 2).Command))),
      WakeOnLan1(AddMenuItem(N4, Text(MenuItem(2, 0).Name), Command(MenuItem(2, 0).Command))),
      FCommands(*this, *ListBox1, *IdUDPClient1, std::move(settingsPath))
{
    // Set only once every member is built, so a throwing member leaves Form1 as it was.
    Form1 = this;
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(Text(ApplicationTitle));
    FClientArea->setObjectName(QStringLiteral("ClientArea"));
    // The buttons and the list inherit this font from the client area.
    FClientArea->setFont(FormFont());
    setCentralWidget(FClientArea);

    const std::array<QPushButton *, 4> buttons{Button1, Button2, Button3, Button4};
    // Button i runs the command named by ButtonTexts[i], so the table's order must match Button1
    // to Button4.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        BindButton(buttons[i], Command(ButtonTexts[i].Command));
    auto *const enterPresses = new TEnterPresses(this);
    for (QPushButton *const button : {Button1, Button2, Button3, Button4}) {
        // The accessible name is copied from the caption binding has just set; a later caption
        // change does not update it.
        button->setAccessibleName(button->text());
        button->installEventFilter(enterPresses);
    }
    // The filter goes on the viewport, where the list's mouse events arrive.
    ListBox1->viewport()->installEventFilter(new TRightClickIgnored(this));
    setTabOrder(Button1, ListBox1);
    setTabOrder(ListBox1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button4);

    // Each command in CommandTexts gets one connection, so every button and menu item bound to
    // that action ends in FCommands.Execute.
    for (const TCommandText &text : CommandTexts) {
        const TCommand command = text.Command;
        connect(Command(command), &QAction::triggered, this, [this, command] { FCommands.Execute(command); });
    }
    connect(ListBox1, &TComputerListBox::UserSelectionChanged, this, &TForm1::ListBox1Click);
    // F10 opens the first menu, as in the desktops' own programs; the arrow keys then go through
    // the menus, not the list.
    auto *const menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this] { MainMenu1->setActiveAction(N1->menuAction()); });

    // The controls are placed once now for the first size, and again on every later resize.
    static_cast<TClientArea *>(FClientArea)->SetResizeHandler([this] { Anchor(); });
    Anchor();
    // The window opens at its size hint, which the client area's design size drives.
    resize(sizeHint());
}

TForm1::~TForm1()
{
    // Form1 is cleared only while it still points here, so destroying an older window cannot reset
    // a newer one.
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::HandleException(const std::exception &error)
{
    ShowDefaultErrorBox(*this, error);
}

std::unique_ptr<IEntryDialog> TForm1::CreateInputForm()
{
    // The dialog uses the window's message boxes; the shared pointer keeps them alive for as long
    // as the window lives.
    return std::make_unique<TInputForm>(this, *FBoxes);
}

void TForm1::ShowErrorBox(const std::string &text)
{
    // Error boxes are application-modal and carry the program's title.
    FBoxes->Show(this, Text(ApplicationTitle), Utf8ToQString(text), QMessageBox::Critical, true);
}

TAnswer TForm1::AskYesNoCancel(const std::string &text)
{
    // Any button other than Yes or No counts as Cancel.
    switch (FBoxes->Ask(this, Text(ApplicationTitle), Utf8ToQString(text), QMessageBox::Warning, true)) {
    case QMessageBox::Yes:
        return TAnswer::Yes;
    case QMessageBox::No:
        return TAnswer::No;
    default:
        return TAnswer::Cancel;
    }
}

void TForm1::SetCommandEnabled(TCommand command, bool enabled)
{
    // Disabling the action greys every button and menu item bound to it.
    Command(command)->setEnabled(enabled);
}

void TForm1::Close()
{
    // close() goes through closeEvent, so FormClose can still keep the window open.
    close();
}

QAction *TForm1::Command(TCommand command) const
{
    switch (command) {
    case TCommand::ApplicationClose:
        return ApplicationCloseAction;
    case TCommand::WakeOnLan:
        return WakeOnLanAction;
    case TCommand::ListAdd:
        return ListAddAction;
    case TCommand::ListDelete:
        return ListDeleteAction;
    case TCommand::ListEdit:
        return ListEditAction;
    case TCommand::SaveSetting:
        return SaveSettingAction;
    case TCommand::LoadSetting:
        return LoadSettingAction;
    }
    // Reached only for a value outside the listed commands.
    return nullptr;
}

void TForm1::Anchor()
{
    // The layout is computed from the client area's current size and the DPI fixed at
    // construction.
    const TMainLayout layout = MainWindowLayout(FClientArea->width(), FClientArea->height(), FDpi);
    ListBox1->setGeometry(ToQRect(layout.ListBox));
    const std::array<QPushButton *, 4> buttons{Button1, Button2, Button3, Button4};
    for (std::size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setGeometry(ToQRect(layout.Buttons[i]));
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Show events from the window system, and any show after the first, skip FormShow.
    if (FShown || event->spontaneous())
        return;
    FShown = true;
    FormShow();
    // The first enabled control in tab order: Button1 only while a row is selected.
    (Button1->isEnabled() ? static_cast<QWidget *>(Button1) : ListBox1)->setFocus(Qt::OtherFocusReason);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // FormClose decides; ignoring the event keeps the window open.
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

bool TForm1::FormShow()
{
    // showEvent discards this result.
    return FCommands.FormShow();
}

bool TForm1::FormClose()
{
    return FCommands.FormClose();
}

void TForm1::ListBox1Click()
{
    // These handlers forward straight to FCommands, which holds the command logic.
    FCommands.ListBox1Click();
}

void TForm1::LoadSettingActionExecute()
{
    FCommands.LoadSettingActionExecute();
}

void TForm1::SaveSettingActionExecute()
{
    FCommands.SaveSettingActionExecute();
}

void TForm1::ListDeleteActionExecute()
{
    FCommands.ListDeleteActionExecute();
}

void TForm1::ApplicationCloseActionExecute()
{
    FCommands.ApplicationCloseActionExecute();
}

void TForm1::WakeOnLanActionExecute()
{
    FCommands.WakeOnLanActionExecute();
}

void TForm1::ListAddActionExecute()
{
    FCommands.ListAddActionExecute();
}

void TForm1::ListEditActionExecute()
{
    FCommands.ListEditActionExecute();
}

TForm1 *CreateForm1(const TForm1::UdpClientFactory &makeUdpClient,
                    const std::shared_ptr<IMessageBoxes> &boxes, TForm1::SettingsPathProvider settingsPath)
{
    // The message is built inside the catch clauses and shown only after them, outside the
    // exception handling.
    std::string failure;
    try {
        // The constructor sets Form1 once its members are made, the UDP client among them.
        return new TForm1(makeUdpClient, boxes, std::move(settingsPath));
    } catch (const std::exception &error) {
        failure = StartupErrorText(error);
    } catch (...) {
        failure = StartupErrorText();
    }
    // Cleared in case the constructor body had already set Form1 before it threw.
    Form1 = nullptr;
    // The box has no parent window and blocks the whole application; nullptr is returned once it
    // closes.
    boxes->Show(nullptr, Text(StartupErrorCaption), QString::fromStdString(failure), QMessageBox::Critical,
                true);
    return nullptr;
}
