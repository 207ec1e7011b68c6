/*
 * Backs the window's computer list with a flat model that owns each row's record and a list view
 * that reports only user-made selection changes. Appends go through TComputerListBox, which checks
 * the row limit and marks the change as the program's own. The model then either inserts the row
 * at once or, during a run, holds it back until Flush announces all waiting rows together. Each
 * change that touches existing rows flushes first, so the view's count and FShown agree before a
 * removal or dataChanged. Typed keys and committed input-method text go to TTypeAhead, and Carry
 * applies its answer to the current row and the selection.
 */
#include "qt/mainwindow/ComputerListBox.h"

#include "core/Errors.h"
#include "core/Utf8.h"
#include "qt/common/QtText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Qt's case folding, so the search ignores case as QString comparisons do.
char32_t QtCaseFold(char32_t c)
{
    return QChar::toCaseFolded(c);
}

// The text as the row shows it: bytes that are not UTF-8 read as U+FFFD, as the view draws them.
std::string ShownText(const std::string &text)
{
    // Valid UTF-8 passes unchanged; only invalid input pays for the round trip through QString.
    if (IsValidUtf8(text))
        return text;
    return Utf8ToQString(text).toStdString();
}

// Rows as high as a line of the list's font together with its fallback for Japanese text. The view
// takes the first row's height for every row, and a row's own text would make that height depend
// on the script of whatever name comes first.
class TUniformRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The width still comes from the row's own text; only the height is replaced by the
        // sample's.
        const QSize own = QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem sample(option);
        // initStyleOption fills font, icon and other options from the index, so the sample is
        // measured as this row would be with only its text swapped.
        initStyleOption(&sample, index);
        // Latin with a descender, kana, a kanji and a full-width letter.
        sample.text = QStringLiteral(u"Ag\u3042\u6F22\uFF37");
        const QWidget *const widget = sample.widget;
        // With no widget in the option, the application style measures the sample instead.
        const QStyle *const style = widget ? widget->style() : QApplication::style();
        const QSize line = style->sizeFromContents(QStyle::CT_ItemViewItem, &sample, QSize(), widget);
        return {own.width(), line.height()};
    }
};

} // namespace

int TComputerRowsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: no row has children, and the view is told of only FShown rows, not the ones a
    // run holds back.
    return parent.isValid() ? 0 : FShown;
}

QModelIndex TComputerRowsModel::index(int row, int column, const QModelIndex &parent) const
{
    // A row held back by a run (row >= FShown) gets an invalid index, which Selected relies on to
    // report it as unselected.
    if (row < 0 || row >= FShown || column != 0 || parent.isValid())
        return {};
    return createIndex(row, 0);
}

TComputerRowsModel::TRow TComputerRowsModel::MakeRow(const std::string &text,
                                                     std::unique_ptr<TComputerInfo> record)
{
    TRow row{std::move(record), nullptr};
    // A row gets its own text when there is no record, when the text is not valid UTF-8 (stored as
    // shown, with U+FFFD), or when the text differs from the name. For example, text "PC-1" with a
    // record named "PC-1" stores nothing extra, while text "PC-2" stores "PC-2".
    if (!row.Record || !IsValidUtf8(text) || text != row.Record->ComputerName)
        row.OwnText = std::make_unique<std::string>(ShownText(text));
    return row;
}

const std::string &TComputerRowsModel::Text(int row) const
{
    // row is not range-checked here; TComputerListBox::CheckIndex does that before calling.
    const TRow &item = FRows[static_cast<std::size_t>(row)];
    return item.OwnText ? *item.OwnText : item.Record->ComputerName;
}

QVariant TComputerRowsModel::data(const QModelIndex &index, int role) const
{
    // Only the display role answers, and rows past FShown answer nothing because the view has not
    // been told of them.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= FShown)
        return {};
    return Utf8ToQString(Text(index.row()));
}

Qt::ItemFlags TComputerRowsModel::flags(const QModelIndex &index) const
{
    // Rows can be selected but carry no edit or drag flags.
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void TComputerRowsModel::Append(const std::string &text, std::unique_ptr<TComputerInfo> record)
{
    Push(MakeRow(text, std::move(record)));
}

void TComputerRowsModel::AppendNamed(std::unique_ptr<TComputerInfo> record)
{
    // With no text of its own, the row's text is read from the record, so record must be non-null
    // here.
    Push(TRow{std::move(record), nullptr});
}

void TComputerRowsModel::Push(TRow row)
{
    // Capacity grows ahead of push_back, starting at 16 and then doubling: a full vector of 16
    // rows reserves 32, one of 32 reserves 64.
    if (FRows.size() == FRows.capacity())
        FRows.reserve(std::max<std::size_t>(16, 2 * FRows.size()));
    // During a run the row is stored but not announced; FShown stays behind Count until Flush.
    if (FInRun) {
        FRows.push_back(std::move(row));
        return;
    }
    // Outside a run no rows are pending, so FShown equals Count and the new row is a one-row
    // insertion at the end.
    const int at = Count();
    beginInsertRows(QModelIndex(), at, at);
    FRows.push_back(std::move(row));
    FShown = Count();
    endInsertRows();
}

void TComputerRowsModel::Flush()
{
    // With nothing held back, no empty insertion is announced.
    if (FShown == Count())
        return;
    // For example, FShown 3 with Count 10 announces rows 3 to 9 as one insertion.
    beginInsertRows(QModelIndex(), FShown, Count() - 1);
    FShown = Count();
    endInsertRows();
}

void TComputerRowsModel::Remove(int row)
{
    // Held-back rows are announced first, so the row numbers given to beginRemoveRows match the
    // view's count. The run itself stays open, and later appends are still held back.
    Flush();
    beginRemoveRows(QModelIndex(), row, row);
    FRows.erase(FRows.begin() + row);
    FShown = Count();
    endRemoveRows();
}

void TComputerRowsModel::SetText(int row, const std::string &text)
{
    Flush();
    TRow &item = FRows[static_cast<std::size_t>(row)];
    // The record moves out of the row and into the rebuilt one, so only the decision to keep the
    // text apart is redone.
    item = MakeRow(text, std::move(item.Record));
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void TComputerRowsModel::Clear()
{
    // One reset replaces any number of row removals.
    beginResetModel();
    FRows.clear();
    // Held-back rows go too, so a Clear during a run leaves nothing for Flush to announce.
    FShown = 0;
    endResetModel();
}

void TComputerRowsModel::BeginRun(int rows)
{
    // Runs do not nest: a second BeginRun is ignored, and the first EndRun ends the run.
    if (FInRun)
        return;
    FInRun = true;
    // rows only sizes the reservation; a negative count reserves nothing extra.
    FRows.reserve(FRows.size() + static_cast<std::size_t>(std::max(rows, 0)));
}

void TComputerRowsModel::EndRun()
{
    // Outside a run this just flushes, which does nothing when no rows are pending; SelectRow
    // relies on that.
    FInRun = false;
    Flush();
}

// Marks the selection changes made inside its lifetime as the program's own.
class TComputerListBox::ProgramChange
{
public:
    // A counter rather than a flag, so guards nest: the selection handler stays quiet until the
    // outermost one is destroyed.
    explicit ProgramChange(TComputerListBox &list) : FList(list) { ++FList.FProgramChanges; }
    ~ProgramChange() { --FList.FProgramChanges; }
    ProgramChange(const ProgramChange &) = delete;
    ProgramChange &operator=(const ProgramChange &) = delete;

private:
    TComputerListBox &FList;
};

TComputerListBox::TComputerListBox(QWidget *parent)
    : QListView(parent), FModel(new TComputerRowsModel(this)), FRowLimit(std::numeric_limits<int>::max()),
      FTypeAhead(QtCaseFold)
{
    setModel(FModel);
    // One row's height serves for all, so neither a load nor the first show measures every row.
    setUniformItemSizes(true);
    setItemDelegate(new TUniformRowDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragDropMode(QAbstractItemView::NoDragDrop);

    // The timer is held by shared_ptr inside the lambda, so the default clock lives exactly as
    // long as FClock keeps it.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    FClock = [timer] { return timer->elapsed(); };

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Selection changes made while any ProgramChange is alive are not forwarded.
        if (FProgramChanges == 0)
            emit UserSelectionChanged();
    });
}

TComputerListBox::~TComputerListBox()
{
    // The rows go before QListView's own teardown so no selection signal reaches a half-destroyed
    // object.
    disconnect(selectionModel(), nullptr, this, nullptr);
    // The guard also covers the clear, in case the selection model still reports it.
    const ProgramChange change(*this);
    FModel->Clear();
}

void TComputerListBox::CheckIndex(int index) const
{
    // Valid indices run from 0 to Count() - 1, rows held back by a run included.
    if (index < 0 || index >= Count())
        throw EListError(index);
}

int TComputerListBox::Count() const
{
    return FModel->Count();
}

std::string TComputerListBox::Text(int index) const
{
    CheckIndex(index);
    return FModel->Text(index);
}

TComputerInfo *TComputerListBox::Record(int index) const
{
    CheckIndex(index);
    return FModel->Record(index);
}

bool TComputerListBox::Selected(int index) const
{
    CheckIndex(index);
    // A row a run still holds back has no index yet and can't be selected.
    const QModelIndex row = FModel->index(index);
    return row.isValid() && selectionModel()->isSelected(row);
}

int TComputerListBox::SelectedCount() const
{
    // The selection's row ranges, any overlap counted once.
    std::vector<std::pair<int, int>> ranges;
    // The selection's ranges can overlap, so they are sorted by top and swept once with next
    // marking the first row not yet counted.
    for (const QItemSelectionRange &range : selectionModel()->selection())
        ranges.emplace_back(range.top(), range.bottom());
    std::sort(ranges.begin(), ranges.end());
    int selected = 0;
    int next = 0; // the first row not yet counted
    // For example, ranges (2,5) and (4,8): the first adds 4 rows and sets next to 6, the second
    // starts at 6 and adds 3, giving 7.
    for (const auto &[top, bottom] : ranges) {
        const int from = std::max(top, next);
        if (bottom >= from) {
            selected += bottom - from + 1;
            next = bottom + 1;
        }
    }
    return selected;
}

void TComputerListBox::BeginAppendRun(int rows)
{
    FModel->BeginRun(rows);
}

void TComputerListBox::EndAppendRun()
{
    // Flushing inserts rows into the view, which can move the selection; the guard keeps that from
    // counting as the user's change.
    const ProgramChange change(*this);
    FModel->EndRun();
}

void TComputerListBox::Append(const std::string &text, std::unique_ptr<TComputerInfo> record)
{
    // The limit counts every row, held-back ones included. On refusal the record, already taken by
    // value, is destroyed with the parameter.
    if (Count() >= FRowLimit)
        throw EOutOfResources();
    const ProgramChange change(*this);
    FModel->Append(text, std::move(record));
}

void TComputerListBox::AppendNamed(std::unique_ptr<TComputerInfo> record)
{
    if (Count() >= FRowLimit)
        throw EOutOfResources();
    const ProgramChange change(*this);
    FModel->AppendNamed(std::move(record));
}

void TComputerListBox::DeleteRow(int index)
{
    CheckIndex(index);
    const ProgramChange change(*this);
    FModel->Remove(index); // the model owns the record, so this destroys it too
}

void TComputerListBox::SetRowText(int index, const std::string &text)
{
    CheckIndex(index);
    const ProgramChange change(*this);
    FModel->SetText(index, text);
}

void TComputerListBox::SelectRow(int index)
{
    CheckIndex(index);
    const ProgramChange change(*this);
    // A row still held back has no valid index, so any open run is ended first; it is not reopened
    // afterwards.
    FModel->EndRun();
    // Select adds the row without clearing other selected rows.
    selectionModel()->select(FModel->index(index), QItemSelectionModel::Select);
}

void TComputerListBox::clear()
{
    const ProgramChange change(*this);
    FModel->Clear();
}

void TComputerListBox::keyPressEvent(QKeyEvent *event)
{
    // Keys with Ctrl, Alt or Meta keep the view's own handling; Shift alone still types.
    const Qt::KeyboardModifiers commandModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (!(event->modifiers() & commandModifiers)) {
        if (event->key() == Qt::Key_Backspace) {
            // Backspace shortens the search prefix and never reaches the view.
            TypeAhead(QString(), true);
            event->accept();
            return;
        }
        // IsTypeAheadText decides what counts as typing; other keys, such as arrows, fall through
        // to QListView.
        if (IsTypeAheadText(event->text().toStdString())) {
            TypeAhead(event->text(), false);
            event->accept();
            return;
        }
    }
    QListView::keyPressEvent(event);
}

void TComputerListBox::inputMethodEvent(QInputMethodEvent *event)
{
    // Only committed text searches; preedit text is ignored, and the event is consumed either way.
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
    // The clock is read once per key, and TTypeAhead measures the pause between keys from these
    // readings.
    const qint64 now = FClock();
    Carry(backspace ? FTypeAhead.Backspace(now, *this) : FTypeAhead.Type(typed.toStdString(), now, *this));
}

void TComputerListBox::Carry(const TTypeAhead::TAnswer &answer)
{
    switch (answer.Action) {
    case TTypeAhead::TAction::NoChange:
        return;
    case TTypeAhead::TAction::FocusFirstRow:
        // A negative row means there is nothing to focus. Otherwise only the current index moves
        // and the selection is left as it is, though UserSelectionChanged still follows below.
        if (answer.Row >= 0)
            selectionModel()->setCurrentIndex(model()->index(answer.Row, 0), QItemSelectionModel::NoUpdate);
        break;
    case TTypeAhead::TAction::SelectRow: {
        // The guard silences the selectionChanged handler, so the emit below is the only signal
        // raised for this key.
        const ProgramChange change(*this);
        // ClearAndSelect leaves the found row as the only selected row and makes it current.
        selectionModel()->setCurrentIndex(model()->index(answer.Row, 0), QItemSelectionModel::ClearAndSelect);
        break;
    }
    }
    // The user's own change, however the search reached it.
    emit UserSelectionChanged();
}
