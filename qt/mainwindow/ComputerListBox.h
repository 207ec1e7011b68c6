#pragma once

#include "commands/MainWindowView.h"
#include "rules/TypeAhead.h"

#include <QListWidget>

#include <functional>
#include <string>

// The window's computer list: a list widget with extended selection whose rows each own one
// computer record, so removing a row destroys its record.
//
// It tells user-made selection changes (mouse, keys, typing) apart from the program's own: only
// the former raise UserSelectionChanged. Typing selects by name as TTypeAhead (rules/TypeAhead.h)
// answers, with Qt's case folding; Qt's own keyboard search is off.
class TComputerListBox : public QListWidget, public IComputerRows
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

    // Program-side changes; none of them raises UserSelectionChanged. Each throws EListError for an
    // index outside the list.
    void DeleteRow(int index) override;
    void SetRowText(int index, const std::string &text) override;
    void SelectRow(int index) override;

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
    QListWidgetItem *Row(int index) const;
    void TypeAhead(const QString &typed, bool backspace);
    void Carry(const TTypeAhead::TAnswer &answer);

    int FProgramChanges = 0;
    int FRowLimit;
    std::function<qint64()> FClock;
    TTypeAhead FTypeAhead;
};
