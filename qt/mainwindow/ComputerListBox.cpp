#include "qt/mainwindow/ComputerListBox.h"

#include "core/Errors.h"
#include "qt/common/QtText.h"

#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <limits>

namespace {

// Qt's case folding, so the search ignores case as QString comparisons do.
char32_t QtCaseFold(char32_t c)
{
    return QChar::toCaseFolded(c);
}

class TComputerItem : public QListWidgetItem
{
public:
    TComputerItem(const QString &text, std::unique_ptr<TComputerInfo> record)
        : QListWidgetItem(text), FRecord(std::move(record))
    {}
    TComputerInfo *Record() const { return FRecord.get(); }

private:
    const std::unique_ptr<TComputerInfo> FRecord;
};

} // namespace

// Marks the selection changes made inside its lifetime as the program's own.
class TComputerListBox::ProgramChange
{
public:
    explicit ProgramChange(TComputerListBox &list) : FList(list) { ++FList.FProgramChanges; }
    ~ProgramChange() { --FList.FProgramChanges; }
    ProgramChange(const ProgramChange &) = delete;
    ProgramChange &operator=(const ProgramChange &) = delete;

private:
    TComputerListBox &FList;
};

TComputerListBox::TComputerListBox(QWidget *parent)
    : QListWidget(parent), FRowLimit(std::numeric_limits<int>::max()), FTypeAhead(QtCaseFold)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragDropMode(QAbstractItemView::NoDragDrop);

    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    FClock = [timer] { return timer->elapsed(); };

    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (FProgramChanges == 0)
            emit UserSelectionChanged();
    });
}

TComputerListBox::~TComputerListBox()
{
    // The rows go before QListWidget's own teardown so no selection signal reaches a half-destroyed
    // object.
    const ProgramChange change(*this);
    clear();
}

QListWidgetItem *TComputerListBox::Row(int index) const
{
    if (index < 0 || index >= count())
        throw EListError(index);
    return item(index);
}

int TComputerListBox::Count() const
{
    return count();
}

std::string TComputerListBox::Text(int index) const
{
    return Row(index)->text().toStdString();
}

TComputerInfo *TComputerListBox::Record(int index) const
{
    return static_cast<TComputerItem *>(Row(index))->Record();
}

bool TComputerListBox::Selected(int index) const
{
    return Row(index)->isSelected();
}

void TComputerListBox::Append(const std::string &text, std::unique_ptr<TComputerInfo> record)
{
    if (count() >= FRowLimit)
        throw EOutOfResources();
    const ProgramChange change(*this);
    addItem(new TComputerItem(Utf8ToQString(text), std::move(record)));
}

void TComputerListBox::DeleteRow(int index)
{
    Row(index);
    const ProgramChange change(*this);
    delete takeItem(index); // the item owns the record, so this destroys it too
}

void TComputerListBox::SetRowText(int index, const std::string &text)
{
    Row(index)->setText(Utf8ToQString(text));
}

void TComputerListBox::SelectRow(int index)
{
    QListWidgetItem *const target = Row(index);
    const ProgramChange change(*this);
    target->setSelected(true);
}

void TComputerListBox::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers commandModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (!(event->modifiers() & commandModifiers)) {
        if (event->key() == Qt::Key_Backspace) {
            TypeAhead(QString(), true);
            event->accept();
            return;
        }
        if (IsTypeAheadText(event->text().toStdString())) {
            TypeAhead(event->text(), false);
            event->accept();
            return;
        }
    }
    QListWidget::keyPressEvent(event);
}

void TComputerListBox::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().isEmpty())
        TypeAhead(event->commitString(), false);
    event->accept();
}

void TComputerListBox::keyboardSearch(const QString &search)
{
    // Qt's own search (other timing, no Backspace) must not run beside ours.
    if (!search.isEmpty())
        TypeAhead(search, false);
}

void TComputerListBox::TypeAhead(const QString &typed, bool backspace)
{
    const qint64 now = FClock();
    Carry(backspace ? FTypeAhead.Backspace(now, *this) : FTypeAhead.Type(typed.toStdString(), now, *this));
}

void TComputerListBox::Carry(const TTypeAhead::TAnswer &answer)
{
    switch (answer.Action) {
    case TTypeAhead::TAction::NoChange:
        return;
    case TTypeAhead::TAction::FocusFirstRow:
        if (answer.Row >= 0)
            selectionModel()->setCurrentIndex(model()->index(answer.Row, 0), QItemSelectionModel::NoUpdate);
        break;
    case TTypeAhead::TAction::SelectRow: {
        const ProgramChange change(*this);
        selectionModel()->setCurrentIndex(model()->index(answer.Row, 0), QItemSelectionModel::ClearAndSelect);
        break;
    }
    }
    // The user's own change, however the search reached it.
    emit UserSelectionChanged();
}
