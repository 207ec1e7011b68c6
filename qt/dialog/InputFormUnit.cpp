#include "qt/dialog/InputFormUnit.h"

#include "qt/common/FormFont.h"
#include "qt/common/MessageBoxes.h"
#include "qt/common/QtText.h"
#include "rules/Captions.h"
#include "rules/EntryCheck.h"
#include "rules/Layout.h"
#include "rules/OctetFields.h"
#include "rules/Placement.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QValidator>

#include <algorithm>
#include <array>
#include <climits>
#include <limits>
#include <optional>

TInputForm *InputForm = nullptr;

namespace {

QString Text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Qt's own lower case for one code point, so a pasted letter lowers as everywhere else in Qt.
char32_t QtLowerCase(char32_t c)
{
    return QChar::toLower(c);
}

QString LowerOctet(const QString &text)
{
    return QString::fromStdString(LowerCaseOctetText(text.toStdString(), QtLowerCase));
}

// Applies a rule for the text entering a field to whatever enters it: typed, pasted, dropped or
// set by the program. The cursor keeps its place in the changed text.
class TRuleValidator : public QValidator
{
public:
    TRuleValidator(QObject *parent, QString (*rule)(const QString &)) : QValidator(parent), FRule(rule) {}
    State validate(QString &input, int &pos) const override
    {
        const QString changed = FRule(input);
        if (changed != input) {
            pos = static_cast<int>(FRule(input.left(pos)).size());
            input = changed;
        }
        return Acceptable;
    }

private:
    QString (*const FRule)(const QString &);
};

QString FlattenName(const QString &text)
{
    // Only a line break or a NUL changes anything: skip the UTF-8 round trip for every other keystroke.
    if (!text.contains(u'\n') && !text.contains(u'\r') && !text.contains(QChar(u'\0')))
        return text;
    return Utf8ToQString(SingleLineName(text.toStdString()));
}

// The character a key types into a field, as the filter sees it; nullopt for a key that types
// nothing (moving, deleting, dialog keys).
std::optional<char32_t> TypedCharacter(const QKeyEvent *key)
{
    switch (key->key()) {
    // Dialog keys: the focus chain and the dialog handle them.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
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
        return std::nullopt;
    case Qt::Key_Backspace:
        return BackspaceCharacter;
    default:
        break;
    }
    const Qt::KeyboardModifiers held =
        key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Ctrl with a letter types a control character (Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+Z among them).
    if (held == Qt::ControlModifier && key->key() >= Qt::Key_At && key->key() <= Qt::Key_Underscore)
        return static_cast<char32_t>(key->key() - Qt::Key_At);
    const QString text = key->text();
    if (text.isEmpty())
        return std::nullopt;
    const QList<uint> codes = text.toUcs4();
    // Alt or Meta with a key, or a key typing several characters, types nothing the field may take.
    if (held != Qt::NoModifier || codes.size() != 1)
        return U'\0';
    return static_cast<char32_t>(codes.front());
}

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
    InputForm = this;
    setObjectName(QStringLiteral("InputForm"));
    setWindowTitle(Text(InputFormCaption));
    setFont(FormFont());

    const unsigned dpi = static_cast<unsigned>(logicalDpiY());
    const auto px = [dpi](int value) { return ScaleToDpi(value, dpi); };
    const auto place = [dpi](QWidget *control, const TRect &design) {
        const TRect rect = ScaleToDpi(design, dpi);
        control->setGeometry(rect.Left, rect.Top, rect.Width, rect.Height);
    };
    setFixedSize(px(InputFormClientWidth), px(InputFormClientHeight));

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setText(Text(ComputerNameLabel));
    Label1->move(px(Label1DesignPos.X), px(Label1DesignPos.Y));
    Label1->resize(Label1->sizeHint());

    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setText(Text(MacAddressLabel));
    Label2->move(px(Label2DesignPos.X), px(Label2DesignPos.Y));
    Label2->resize(Label2->sizeHint());

    ComputerNameEdit->setObjectName(QStringLiteral("ComputerNameEdit"));
    ComputerNameEdit->setAccessibleName(QStringLiteral("Computer Name"));
    ComputerNameEdit->setValidator(new TRuleValidator(ComputerNameEdit, FlattenName));
    // A name has no length limit; QLineEdit's default of 32767 would cut a long paste.
    ComputerNameEdit->setMaxLength(std::numeric_limits<int>::max());
    place(ComputerNameEdit, ComputerNameEditDesignRect);

    const std::array<QLabel *, 5> separators{Label3, Label4, Label5, Label6, Label7};
    for (int i = 0; i < OctetFieldCount; ++i) {
        QLineEdit *const edit = MacEdit(i);
        edit->setObjectName(QStringLiteral("MacEdit%1").arg(i + 1));
        edit->setAccessibleName(QStringLiteral("MAC address octet %1").arg(i + 1));
        edit->setMaxLength(OctetFieldMaxLength);
        edit->setValidator(new TRuleValidator(edit, LowerOctet));
        // Typed characters must come as key presses, where MacEditKeyPress sees them.
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit->installEventFilter(this);
        place(edit, MacEditDesignRects[static_cast<std::size_t>(i)]);
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { MacEditChange(edit); });
        if (i < 5) {
            QLabel *const separator = separators[i];
            separator->setObjectName(QStringLiteral("Label%1").arg(i + 3));
            separator->setText(Text(OctetSeparators[i]));
            separator->setAlignment(Qt::AlignCenter);
            place(separator, SeparatorDesignRects[static_cast<std::size_t>(i)]);
        }
    }

    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setText(Text(OkButtonCaption));
    OkButton->setAccessibleName(Text(OkButtonCaption));
    OkButton->setDefault(true);
    place(OkButton, OkButtonDesignRect);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);

    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setText(Text(CancelButtonCaption));
    CancelButton->setAccessibleName(Text(CancelButtonCaption));
    place(CancelButton, CancelButtonDesignRect);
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

void TInputForm::SetCaption(const std::string &caption)
{
    setWindowTitle(Utf8ToQString(caption));
}

bool TInputForm::ShowModal()
{
    return exec() == QDialog::Accepted;
}

std::string TInputForm::GetComputerName() const
{
    return ComputerNameEdit->text().toStdString();
}

void TInputForm::SetComputerName(const std::string &name)
{
    ComputerNameEdit->setText(Utf8ToQString(name));
}

TBytes TInputForm::GetMacAddress() const
{
    TOctetTexts octets;
    for (int i = 0; i < OctetFieldCount; ++i)
        octets[static_cast<std::size_t>(i)] = MacEdit(i)->text().toStdString();
    return OctetTextsToMac(octets);
}

void TInputForm::SetMacAddress(const TBytes &mac)
{
    const TOctetTexts octets = MacToOctetTexts(mac);
    for (int i = 0; i < OctetFieldCount; ++i)
        MacEdit(i)->setText(QString::fromStdString(octets[static_cast<std::size_t>(i)]));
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
    TOctetTexts octets;
    for (int i = 0; i < OctetFieldCount; ++i)
        octets[static_cast<std::size_t>(i)] = MacEdit(i)->text().toStdString();
    const std::optional<TEntryRefusal> refusal =
        CheckEntry(result() == Accepted, ComputerNameEdit->text().toStdString(), octets);
    if (!refusal)
        return;
    // Application-modal: a window-modal box gets no title bar on some Wayland compositors, and the
    // main window takes no input while the dialog is open anyway.
    FBoxes.Show(this, Text(InputErrorCaption), Text(refusal->Message), QMessageBox::NoIcon, true);
    FocusControl(refusal->Field == TEntryField::ComputerName
                     ? ComputerNameEdit
                     : MacEdit(static_cast<int>(refusal->Field) - static_cast<int>(TEntryField::MacEdit1)));
    CanClose = false;
}

bool TInputForm::MacEditKeyPress(QObject *Sender, const QKeyEvent *Key) const
{
    const std::optional<char32_t> typed = TypedCharacter(Key);
    if (!typed)
        return true;
    if (!OctetKeyPasses(*typed))
        return false;
    const auto *const edit = qobject_cast<const QLineEdit *>(Sender);
    return *typed == BackspaceCharacter || !edit ||
           OctetFieldTakesInput(static_cast<std::size_t>(edit->text().size()),
                                static_cast<std::size_t>(edit->selectedText().size()));
}

void TInputForm::MacEditChange(QObject *Sender)
{
    auto *const edit = qobject_cast<QLineEdit *>(Sender);
    // The caller fills the fields before showing the dialog; that must not move the focus.
    if (!edit || !OctetAutoAdvances(isVisible(), static_cast<std::size_t>(edit->text().size())))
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
    const QScreen *const screen = owner->screen();
    // Without a screen nothing bounds it.
    const QRect desktop = screen ? screen->virtualGeometry() : QRect(INT_MIN / 2, INT_MIN / 2, 0, 0);
    const TPlacement at =
        CentredDialogPlacement(ownerFrame.left(), ownerFrame.top(), ownerFrame.width(), ownerFrame.height(),
                               outer.width(), outer.height(), desktop.left(), desktop.top());
    move(at.Left, at.Top);
}

void TInputForm::FocusControl(QWidget *control)
{
    // Reached by keyboard or by the program, an edit field has its text selected so typing replaces it.
    control->setFocus(Qt::TabFocusReason);
    if (auto *const edit = qobject_cast<QLineEdit *>(control))
        edit->selectAll();
}
