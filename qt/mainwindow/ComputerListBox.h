#pragma once

#include "commands/MainWindowView.h"
#include "rules/TypeAhead.h"

#include <QAbstractListModel>
#include <QListView>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The rows of the window's list in row order: each row's text and the computer record it owns,
// so removing a row destroys its record. A run of appends reaches the view as one insertion.
//
// A row's text is its record's name, not a copy of it, unless the two differ (the text given is
// not that name, there is no record, or the name is not UTF-8 and shows with U+FFFD): only then
// does the row keep a text of its own. So a record's name changed behind the list's back shows
// in a row that has no text of its own; the program changes names through SetText.
class TComputerRowsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // QAbstractListModel's answer without its virtual calls: the view's layout asks for every row.
    QModelIndex index(int row, int column = 0, const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Every row, the ones a run has not yet shown included.
    int Count() const { return static_cast<int>(FRows.size()); }
    const std::string &Text(int row) const;
    TComputerInfo *Record(int row) const { return FRows[static_cast<std::size_t>(row)].Record.get(); }

    void Append(const std::string &text, std::unique_ptr<TComputerInfo> record);
    // A row that shows its record's name, which the caller knows is well-formed UTF-8.
    void AppendNamed(std::unique_ptr<TComputerInfo> record);
    void Remove(int row);
    void SetText(int row, const std::string &text);
    void Clear();

    // Between these, appended rows wait unseen by the view, then come in as one insertion.
    void BeginRun(int rows);
    void EndRun();

private:
    struct TRow
    {
        std::unique_ptr<TComputerInfo> Record;
        std::unique_ptr<std::string> OwnText; // UTF-8 as shown; null while it is Record's name
    };
    // The row for text and record: the text kept apart only where it is not the record's name.
    static TRow MakeRow(const std::string &text, std::unique_ptr<TComputerInfo> record);
    void Push(TRow row);
    // Shows the rows a run holds back.
    void Flush();

    std::vector<TRow> FRows;
    int FShown = 0; // rows the view knows of
    bool FInRun = false;
};

// The window's computer list: a list view with extended selection over TComputerRowsModel. Only
// the rows on screen are laid out and drawn (all rows are one height), so a list of thousands
// loads and shows as fast as a few.
//
// It tells user-made selection changes (mouse, keys, typing) apart from the program's own: only
// the former raise UserSelectionChanged. Typing selects by name as TTypeAhead (rules/TypeAhead.h)
// answers, with Qt's case folding; Qt's own keyboard search is off.
class TComputerListBox : public QListView, public IComputerRows
{
    Q_OBJECT
public:
    explicit TComputerListBox(QWidget *parent = nullptr);
    ~TComputerListBox() override;

    int Count() const override;
    std::string Text(int index) const override;
    TComputerInfo *Record(int index) const override;
    bool Selected(int index) const override;
    void Append(const std::string &text, std::unique_ptr<TComputerInfo> record) override;
    void AppendNamed(std::unique_ptr<TComputerInfo> record) override;
    int SelectedCount() const override;
    void BeginAppendRun(int rows) override;
    void EndAppendRun() override;

    // Program-side changes; none of them raises UserSelectionChanged. Each throws EListError for an
    // index outside the list.
    void DeleteRow(int index) override;
    void SetRowText(int index, const std::string &text) override;
    void SelectRow(int index) override;

    // Removes every row and its record; no UserSelectionChanged.
    void clear();

    // Rows past this many are refused by Append with EOutOfResources, as a list control that is
    // full refuses them.
    void SetRowLimit(int limit) { FRowLimit = limit; }

    // Milliseconds from some fixed start; the type-ahead pause is measured with it.
    void SetClock(std::function<qint64()> clock) { FClock = std::move(clock); }

    // The prefix the type-ahead search currently holds.
    QString SearchPrefix() const { return QString::fromStdString(FTypeAhead.Prefix()); }

signals:
    void UserSelectionChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void keyboardSearch(const QString &search) override;

private:
    class ProgramChange;
    void CheckIndex(int index) const;
    void TypeAhead(const QString &typed, bool backspace);
    void Carry(const TTypeAhead::TAnswer &answer);

    TComputerRowsModel *const FModel;
    int FProgramChanges = 0;
    int FRowLimit;
    std::function<qint64()> FClock;
    TTypeAhead FTypeAhead;
};
