#include "qt/mainwindow/PellmoraUnit1.h"

#include "core/Errors.h"
#include "qt/dialog/FormFont.h"
#include "qt/dialog/InputFormUnit.h"
#include "qt/dialog/MessageBoxes.h"
#include "qt/mainwindow/ActionBinding.h"
#include "qt/mainwindow/ComputerListBox.h"
#include "settings/Settings.h"
#include "wol/WakeOnLan.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <utility>

TForm1 *Form1 = nullptr;

namespace {

// Layout sizes are pixels at 96 dpi.
constexpr int ClientWidth = 253;
constexpr int ClientHeight = 149;
constexpr QRect ListRect(0, 0, 173, 149);
constexpr QRect Button1Rect(176, 4, 75, 25);
constexpr QRect Button2Rect(175, 40, 75, 25);
constexpr QRect Button3Rect(175, 68, 75, 25);
constexpr QRect Button4Rect(175, 96, 75, 25);

const QString Title = QStringLiteral("Pellmora");

// The client area below the menu bar. Its size hint is the layout's size, so the window opens at it.
class TClientArea : public QWidget
{
public:
    TClientArea(QWidget *parent, QSize designSize) : QWidget(parent), FDesignSize(designSize) {}
    void SetResizeHandler(std::function<void()> handler) { FOnResize = std::move(handler); }
    QSize sizeHint() const override { return FDesignSize; }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (FOnResize)
            FOnResize();
    }

private:
    const QSize FDesignSize;
    std::function<void()> FOnResize;
};

double ScaleFor(const QWidget *widget)
{
    return widget->logicalDpiY() / 96.0;
}

int Scaled(int pixels, double scale)
{
    return qRound(pixels * scale);
}

QRect Scaled(const QRect &rect, double scale)
{
    return QRect(Scaled(rect.left(), scale), Scaled(rect.top(), scale), Scaled(rect.width(), scale),
                 Scaled(rect.height(), scale));
}

QPushButton *MakeButton(QWidget *parent, const QString &name)
{
    auto *const button = new QPushButton(parent);
    button->setObjectName(name);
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
    auto *const list = new QObject(parent);
    list->setObjectName(QStringLiteral("ActionList1"));
    return list;
}

QAction *MakeAction(QObject *actionList, const QString &name, const QString &caption, const QString &category)
{
    auto *const action = new QAction(caption, actionList);
    action->setObjectName(name);
    action->setProperty("category", category);
    return action;
}

QMenuBar *MakeMenuBar(QMainWindow *window)
{
    QMenuBar *const bar = window->menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    return bar;
}

QMenu *MakeMenu(QMenuBar *bar, const QString &name, const QString &caption)
{
    auto *const menu = new QMenu(caption, bar);
    menu->setObjectName(name);
    bar->addMenu(menu);
    return menu;
}

QString ErrorMessage(const std::exception &error)
{
    if (const auto *const own = dynamic_cast<const Exception *>(&error))
        return own->Message();
    return QString::fromUtf8(error.what());
}

QString ErrorClassName(const std::exception &error)
{
    if (const auto *const own = dynamic_cast<const Exception *>(&error))
        return QString::fromLatin1(own->ClassName());
    return QStringLiteral("std::exception");
}

// The entry dialog for one command: stored in InputForm while it lives, destroyed on every path.
class TDialogScope
{
public:
    TDialogScope(QWidget *owner, IMessageBoxes &boxes) : FDialog(std::make_unique<TInputForm>(owner, boxes))
    {
        InputForm = FDialog.get();
    }
    ~TDialogScope() { InputForm = nullptr; }
    TDialogScope(const TDialogScope &) = delete;
    TDialogScope &operator=(const TDialogScope &) = delete;
    TInputForm *operator->() const { return FDialog.get(); }

private:
    const std::unique_ptr<TInputForm> FDialog;
};

} // namespace

QString AppendPeriod(const QString &message)
{
    if (message.isEmpty())
        return message;
    // Compare the last code point, so a surrogate pair counts as the one character it is.
    const QList<uint> codes = message.right(2).toUcs4();
    if (!codes.isEmpty() && codes.back() > u'.')
        return message + u'.';
    return message;
}

template <typename Handler> bool TForm1::Guarded(Handler &&handler) noexcept
{
    try {
        handler();
        return true;
    } catch (const std::exception &error) {
        HandleException(error);
    } catch (...) {
        HandleException(Exception(QStringLiteral("Unknown error")));
    }
    return false;
}

TForm1::TForm1(const UdpClientFactory &makeUdpClient, std::shared_ptr<IMessageBoxes> boxes,
               SettingsPathProvider settingsPath, QWidget *parent)
    : QMainWindow(parent), FBoxes(std::move(boxes)), FSettingsPath(std::move(settingsPath)),
      FScale(ScaleFor(this)),
      FClientArea(new TClientArea(this, QSize(Scaled(ClientWidth, FScale), Scaled(ClientHeight, FScale)))),
      Button1(MakeButton(FClientArea, QStringLiteral("Button1"))), ListBox1(MakeList(FClientArea)),
      Button2(MakeButton(FClientArea, QStringLiteral("Button2"))),
      Button3(MakeButton(FClientArea, QStringLiteral("Button3"))),
      Button4(MakeButton(FClientArea, QStringLiteral("Button4"))), ActionList1(MakeActionList(this)),
      ApplicationCloseAction(MakeAction(ActionList1, QStringLiteral("ApplicationCloseAction"),
                                        QStringLiteral("終了"), QStringLiteral("ファイル"))),
      WakeOnLanAction(MakeAction(ActionList1, QStringLiteral("WakeOnLanAction"), QStringLiteral("WakeOnLan"),
                                 QStringLiteral("操作"))),
      ListAddAction(MakeAction(ActionList1, QStringLiteral("ListAddAction"), QStringLiteral("追加"),
                               QStringLiteral("編集"))),
      ListDeleteAction(MakeAction(ActionList1, QStringLiteral("ListDeleteAction"), QStringLiteral("削除"),
                                  QStringLiteral("編集"))),
      ListEditAction(MakeAction(ActionList1, QStringLiteral("ListEditAction"), QStringLiteral("変更"),
                                QStringLiteral("編集"))),
      SaveSettingAction(MakeAction(ActionList1, QStringLiteral("SaveSettingAction"),
                                   QStringLiteral("設定保存"), QStringLiteral("ファイル"))),
      LoadSettingAction(MakeAction(ActionList1, QStringLiteral("LoadSettingAction"),
                                   QStringLiteral("設定読込"), QStringLiteral("ファイル"))),
      IdUDPClient1(makeUdpClient()), MainMenu1(MakeMenuBar(this)),
      N1(MakeMenu(MainMenu1, QStringLiteral("N1"), QStringLiteral("ファイル"))),
      N3(MakeMenu(MainMenu1, QStringLiteral("N3"), QStringLiteral("編集"))),
      N4(MakeMenu(MainMenu1, QStringLiteral("N4"), QStringLiteral("操作"))),
      N2(AddMenuItem(N1, QStringLiteral("N2"), ApplicationCloseAction)),
      N5(AddMenuItem(N3, QStringLiteral("N5"), ListAddAction)),
      N6(AddMenuItem(N3, QStringLiteral("N6"), ListEditAction)),
      N7(AddMenuItem(N3, QStringLiteral("N7"), ListDeleteAction)),
      WakeOnLan1(AddMenuItem(N4, QStringLiteral("WakeOnLan1"), WakeOnLanAction))
{
    Form1 = this;
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(Title);
    FClientArea->setObjectName(QStringLiteral("ClientArea"));
    FClientArea->setFont(FormFont());
    setCentralWidget(FClientArea);

    BindButton(Button1, WakeOnLanAction);
    BindButton(Button2, ListAddAction);
    BindButton(Button3, ListEditAction);
    BindButton(Button4, ListDeleteAction);
    for (QPushButton *const button : {Button1, Button2, Button3, Button4})
        button->setAccessibleName(button->text());
    setTabOrder(Button1, ListBox1);
    setTabOrder(ListBox1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button4);

    const auto bind = [this](QAction *action, void (TForm1::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    };
    bind(ApplicationCloseAction, &TForm1::ApplicationCloseActionExecute);
    bind(WakeOnLanAction, &TForm1::WakeOnLanActionExecute);
    bind(ListAddAction, &TForm1::ListAddActionExecute);
    bind(ListDeleteAction, &TForm1::ListDeleteActionExecute);
    bind(ListEditAction, &TForm1::ListEditActionExecute);
    bind(SaveSettingAction, &TForm1::SaveSettingActionExecute);
    bind(LoadSettingAction, &TForm1::LoadSettingActionExecute);
    connect(ListBox1, &TComputerListBox::UserSelectionChanged, this,
            [this] { Guarded([this] { ListBox1Click(); }); });

    static_cast<TClientArea *>(FClientArea)->SetResizeHandler([this] { Anchor(); });
    Anchor();
    resize(sizeHint());
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::HandleException(const std::exception &error)
{
    FBoxes->Show(this, Title, AppendPeriod(ErrorMessage(error)), QMessageBox::Critical, true);
}

void TForm1::Anchor()
{
    // The list follows all four edges; each button keeps its top and its distance to the right edge.
    const int width = FClientArea->width();
    const int height = FClientArea->height();
    const int designWidth = Scaled(ClientWidth, FScale);
    const int designHeight = Scaled(ClientHeight, FScale);

    const QRect list = Scaled(ListRect, FScale);
    ListBox1->setGeometry(list.left(), list.top(),
                          std::max(0, width - (designWidth - list.left() - list.width()) - list.left()),
                          std::max(0, height - (designHeight - list.top() - list.height()) - list.top()));
    const std::pair<QPushButton *, QRect> buttons[] = {
        {Button1, Button1Rect}, {Button2, Button2Rect}, {Button3, Button3Rect}, {Button4, Button4Rect}};
    for (const auto &[button, designRect] : buttons) {
        const QRect rect = Scaled(designRect, FScale);
        const int rightDistance = designWidth - rect.left() - rect.width();
        button->setGeometry(width - rightDistance - rect.width(), rect.top(), rect.width(), rect.height());
    }
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (FShown || event->spontaneous())
        return;
    FShown = true;
    if (Guarded([this] { FormShow(); }))
        ListBox1->setFocus(Qt::OtherFocusReason);
    else
        Button1->setFocus(Qt::OtherFocusReason); // every command is still enabled, Button1 first among them
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (Guarded([this] { FormClose(); }))
        event->accept();
    else
        event->ignore();
}

void TForm1::FormShow()
{
    LoadSettingActionExecute();
    UpdateActionStates();
}

void TForm1::FormClose()
{
    if (FModified)
        SaveSettingActionExecute();
}

void TForm1::LoadSettingActionExecute()
{
    LoadComputers(*ListBox1, FSettingsPath());
    FModified = false;
}

void TForm1::SaveSettingActionExecute()
{
    SaveComputers(*ListBox1, FSettingsPath());
    FModified = false;
}

void TForm1::UpdateActionStates()
{
    int selected = 0;
    for (int i = 0; i < ListBox1->Count(); ++i) {
        if (ListBox1->Selected(i))
            ++selected;
    }
    WakeOnLanAction->setEnabled(selected > 0);
    ListDeleteAction->setEnabled(selected > 0);
    ListEditAction->setEnabled(selected == 1);
}

void TForm1::ListBox1Click()
{
    UpdateActionStates();
}

void TForm1::ListDeleteActionExecute()
{
    for (int i = ListBox1->Count() - 1; i >= 0; --i) {
        if (ListBox1->Selected(i))
            ListBox1->DeleteRow(i);
    }
    FModified = true;
    UpdateActionStates();
}

void TForm1::ApplicationCloseActionExecute()
{
    close();
}

void TForm1::WakeOnLanActionExecute()
{
    WakeSelectedComputers(*ListBox1, *IdUDPClient1);
}

void TForm1::ListAddActionExecute()
{
    {
        const TDialogScope dialog(this, *FBoxes);
        dialog->setWindowTitle(QStringLiteral("追加"));
        if (dialog->exec() == QDialog::Accepted) {
            auto info = std::make_unique<TComputerInfo>();
            info->ComputerName = dialog->GetComputerName();
            info->MacAddress = dialog->GetMacAddress();
            ListBox1->Append(dialog->GetComputerName(), std::move(info));
            FModified = true;
        }
    }
    UpdateActionStates();
}

void TForm1::ListEditActionExecute()
{
    int row = -1;
    for (int i = 0; i < ListBox1->Count(); ++i) {
        if (ListBox1->Selected(i)) {
            row = i;
            break;
        }
    }
    {
        const TDialogScope dialog(this, *FBoxes);
        dialog->setWindowTitle(QStringLiteral("変更"));
        // With no row selected this throws the list's index error before anything changed.
        TComputerInfo *const info = ListBox1->Record(row);
        dialog->SetComputerName(info->ComputerName);
        dialog->SetMacAddress(info->MacAddress);
        if (dialog->exec() == QDialog::Accepted) {
            ListBox1->SetRowText(row, dialog->GetComputerName());
            info->ComputerName = dialog->GetComputerName();
            info->MacAddress = dialog->GetMacAddress();
            ListBox1->SelectRow(row);
        }
        FModified = true;
    }
    UpdateActionStates();
}

TForm1 *CreateForm1(const TForm1::UdpClientFactory &makeUdpClient,
                    const std::shared_ptr<IMessageBoxes> &boxes, TForm1::SettingsPathProvider settingsPath)
{
    QString failure;
    try {
        // The constructor sets Form1 as soon as it begins.
        return new TForm1(makeUdpClient, boxes, std::move(settingsPath));
    } catch (const std::exception &error) {
        failure = QStringLiteral("%1: %2").arg(ErrorClassName(error), ErrorMessage(error));
    } catch (...) {
        failure = QStringLiteral("Unknown error");
    }
    Form1 = nullptr;
    boxes->Show(nullptr, QStringLiteral("アプリケーション エラー"), failure, QMessageBox::Critical, true);
    return nullptr;
}
