#include "qt/dialog/InputFormUnit.h"

#include "core/HexDigit.h"
#include "qt/dialog/FormFont.h"
#include "qt/dialog/MessageBoxes.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QValidator>

#include <algorithm>
#include <array>

TInputForm *InputForm = nullptr;

namespace {

bool IsHexText(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return HexDigitValue(c) >= 0; });
}

// Forces lower case on whatever enters an octet field: typed, pasted, dropped or set by the program.
class TLowerCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override
    {
        const QString lower = input.toLower();
        if (lower != input) {
            pos = input.left(pos).toLower().size();
            input = lower;
        }
        return Acceptable;
    }
};

// The name is one line: a pasted line break would otherwise end up in the settings file.
class TSingleLineValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override
    {
        if (input.contains(u'\n') || input.contains(u'\r')) {
            pos = Flatten(input.left(pos)).size();
            input = Flatten(input);
        }
        return Acceptable;
    }

private:
    static QString Flatten(QString text)
    {
        return text.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
            .replace(u'\r', u' ')
            .replace(u'\n', u' ');
    }
};

} // namespace

TInputForm::TInputForm(QWidget *owner, IMessageBoxes &boxes)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Label1(new QLabel(this)), ComputerNameEdit(new QLineEdit(this)), Label2(new QLabel(this)),
      MacEdit1(new QLineEdit(this)), MacEdit2(new QLineEdit(this)), MacEdit3(new QLineEdit(this)),
      MacEdit4(new QLineEdit(this)), MacEdit5(new QLineEdit(this)), MacEdit6(new QLineEdit(this)),
      Label3(new QLabel(this)), Label4(new QLabel(this)), Label5(new QLabel(this)), Label6(new QLabel(this)),
      Label7(new QLabel(this)), OkButton(new QPushButton(this)), CancelButton(new QPushButton(this)),
      FBoxes(boxes)
{
    setObjectName(QStringLiteral("InputForm"));
    setWindowTitle(QStringLiteral("ＰＣ情報"));
    setFont(FormFont());

    // The layout is in pixels at 96 dpi.
    const double scale = logicalDpiY() / 96.0;
    const auto px = [scale](int value) { return qRound(value * scale); };
    const auto place = [&px](QWidget *control, int left, int top, int width, int height) {
        control->setGeometry(px(left), px(top), px(width), px(height));
    };
    setFixedSize(px(288), px(85));

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setText(QStringLiteral("Computer Name"));
    Label1->move(px(4), px(8));
    Label1->resize(Label1->sizeHint());

    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setText(QStringLiteral("MAC address"));
    Label2->move(px(4), px(32));
    Label2->resize(Label2->sizeHint());

    ComputerNameEdit->setObjectName(QStringLiteral("ComputerNameEdit"));
    ComputerNameEdit->setAccessibleName(QStringLiteral("Computer Name"));
    ComputerNameEdit->setValidator(new TSingleLineValidator(ComputerNameEdit));
    place(ComputerNameEdit, 92, 4, 121, 21);

    const std::array<QLabel *, 5> separators{Label3, Label4, Label5, Label6, Label7};
    const std::array<int, 6> octetLefts{92, 124, 156, 192, 224, 256};
    for (int i = 0; i < 6; ++i) {
        QLineEdit *const edit = MacEdit(i);
        edit->setObjectName(QStringLiteral("MacEdit%1").arg(i + 1));
        edit->setAccessibleName(QStringLiteral("MAC address octet %1").arg(i + 1));
        edit->setMaxLength(2);
        edit->setValidator(new TLowerCaseValidator(edit));
        // Typed characters must come as key presses, where MacEditKeyPress sees them.
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit->installEventFilter(this);
        place(edit, octetLefts[i], 28, 25, 21);
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { MacEditChange(edit); });
        if (i < 5) {
            QLabel *const separator = separators[i];
            separator->setObjectName(QStringLiteral("Label%1").arg(i + 3));
            separator->setText(i == 2 ? QStringLiteral("-") : QStringLiteral(":"));
            separator->setAlignment(Qt::AlignCenter);
            place(separator, octetLefts[i] + 24, 28, i == 2 ? 13 : 9, 21);
        }
    }

    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setText(QStringLiteral("OK"));
    OkButton->setAccessibleName(QStringLiteral("OK"));
    OkButton->setDefault(true);
    place(OkButton, 68, 56, 75, 25);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);

    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setText(QStringLiteral("Cancel"));
    CancelButton->setAccessibleName(QStringLiteral("Cancel"));
    place(CancelButton, 156, 56, 75, 25);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    QWidget *previous = ComputerNameEdit;
    for (QWidget *next : std::initializer_list<QWidget *>{MacEdit1, MacEdit2, MacEdit3, MacEdit4, MacEdit5,
                                                          MacEdit6, OkButton, CancelButton}) {
        setTabOrder(previous, next);
        previous = next;
    }
}

TInputForm::~TInputForm()
{
    if (InputForm == this)
        InputForm = nullptr;
}

QString TInputForm::GetComputerName() const
{
    return ComputerNameEdit->text();
}

void TInputForm::SetComputerName(const QString &name)
{
    ComputerNameEdit->setText(name);
}

QByteArray TInputForm::GetMacAddress() const
{
    QByteArray mac;
    for (int i = 0; i < 6; ++i)
        mac.append(static_cast<char>(HexOctetToByte(MacEdit(i)->text())));
    return mac;
}

void TInputForm::SetMacAddress(const QByteArray &mac)
{
    const QString hex = QString::fromLatin1(mac.toHex());
    for (int i = 0; i < 6; ++i)
        MacEdit(i)->setText(hex.mid(2 * i, 2));
}

void TInputForm::done(int result)
{
    setResult(result);
    bool CanClose = true;
    FormCloseQuery(this, CanClose);
    if (!CanClose) {
        setResult(0);
        return;
    }
    QDialog::done(result);
}

void TInputForm::setVisible(bool visible)
{
    if (visible && !isVisible())
        CentreOverOwner();
    QDialog::setVisible(visible);
    if (visible)
        FocusControl(ComputerNameEdit);
}

bool TInputForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && !MacEditKeyPress(watched, static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TInputForm::keyPressEvent(QKeyEvent *event)
{
    // Escape neither closes the dialog nor presses a button.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TInputForm::FormCloseQuery(QObject *, bool &CanClose)
{
    if (result() != Accepted)
        return;
    const QString nameMissing = QStringLiteral("Computer Nameを入力してください");
    const QString macMissing = QStringLiteral("Mac Addressを入力してください");
    QLineEdit *failing = nullptr;
    const QString *message = nullptr;
    if (ComputerNameEdit->text().isEmpty()) {
        failing = ComputerNameEdit;
        message = &nameMissing;
    } else {
        for (int i = 0; i < 6 && !failing; ++i) {
            const QString text = MacEdit(i)->text();
            // Only pasting brings in a non-hex character; it would give no defined byte.
            if (text.isEmpty() || !IsHexText(text)) {
                failing = MacEdit(i);
                message = &macMissing;
            }
        }
    }
    if (!failing)
        return;
    FBoxes.Show(this, QStringLiteral("入力エラー"), *message, QMessageBox::NoIcon, false);
    FocusControl(failing);
    CanClose = false;
}

bool TInputForm::MacEditKeyPress(QObject *, const QKeyEvent *Key) const
{
    switch (Key->key()) {
    // Dialog keys: the focus chain and the dialog handle them.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    // Backspace is the one control character that passes.
    case Qt::Key_Backspace:
    // Moving and deleting keys are no typed characters; Shift+Insert pastes, as it should.
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Delete:
    case Qt::Key_Insert:
        return true;
    default:
        break;
    }
    const Qt::KeyboardModifiers held =
        Key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Ctrl with a letter types a control character (Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+Z among them).
    if (held == Qt::ControlModifier && Key->key() >= Qt::Key_At && Key->key() <= Qt::Key_Underscore)
        return false;
    const QString text = Key->text();
    if (text.isEmpty())
        return true;
    if (held != Qt::NoModifier || text.size() != 1)
        return false;
    const char16_t c = text.at(0).unicode();
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

void TInputForm::MacEditChange(QObject *Sender)
{
    // The caller fills the fields before showing the dialog; that must not move the focus.
    if (!isVisible())
        return;
    auto *const edit = qobject_cast<QLineEdit *>(Sender);
    if (!edit || edit->text().size() != 2)
        return;
    for (QWidget *next = edit->nextInFocusChain(); next != edit; next = next->nextInFocusChain()) {
        if (next->parentWidget() == this && next->isVisible() && next->isEnabled() &&
            (next->focusPolicy() & Qt::TabFocus)) {
            FocusControl(next);
            return;
        }
    }
}

QLineEdit *TInputForm::MacEdit(int index) const
{
    const std::array<QLineEdit *, 6> edits{MacEdit1, MacEdit2, MacEdit3, MacEdit4, MacEdit5, MacEdit6};
    return edits.at(static_cast<std::size_t>(index));
}

void TInputForm::CentreOverOwner()
{
    QWidget *const owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner)
        return;
    const QRect ownerFrame = owner->frameGeometry();
    QSize outer = frameGeometry().size();
    // Before its first show the dialog knows no frame yet; the owner's is the best guess.
    if (outer == size())
        outer += ownerFrame.size() - owner->size();
    int left = ownerFrame.left() + (ownerFrame.width() - outer.width()) / 2;
    int top = ownerFrame.top() + (ownerFrame.height() - outer.height()) / 2;
    if (const QScreen *const screen = owner->screen()) {
        const QRect desktop = screen->virtualGeometry();
        left = std::max(left, desktop.left());
        top = std::max(top, desktop.top());
    }
    move(left, top);
}

void TInputForm::FocusControl(QWidget *control)
{
    // Reached by keyboard or by the program, an edit field has its text selected so typing replaces it.
    control->setFocus(Qt::TabFocusReason);
    if (auto *const edit = qobject_cast<QLineEdit *>(control))
        edit->selectAll();
}

std::uint8_t HexOctetToByte(const QString &text)
{
    int value = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, text.size()); ++i) {
        const int digit = HexDigitValue(text.at(i));
        if (digit < 0)
            break;
        value = value * 16 + digit;
    }
    return static_cast<std::uint8_t>(value);
}
