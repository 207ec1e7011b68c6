#pragma once

#include "core/ComputerInfo.h"

#include <memory>
#include <string>

// The computers as the window shows them: rows in order, each with its shown text (UTF-8), the
// record it owns and its selected state. Loading, saving and waking work on this, never on a
// widget.
class IComputerList
{
public:
    virtual ~IComputerList() = default;

    virtual int Count() const = 0;
    // Row access throws EListError for an index outside 0..Count()-1.
    virtual std::string Text(int index) const = 0;
    virtual TComputerInfo *Record(int index) const = 0;
    virtual bool Selected(int index) const = 0;
    // Appends an unselected row that takes ownership of the record. Throws EOutOfResources when the
    // list can't take another row; the record is then destroyed.
    virtual void Append(const std::string &text, std::unique_ptr<TComputerInfo> record) = 0;
    // Append with the record's own name as the text, for a caller that knows the name is
    // well-formed UTF-8 (as every name a load reads is): a list need not check it again. record
    // is not null.
    virtual void AppendNamed(std::unique_ptr<TComputerInfo> record)
    {
        // The record moves, not its name, so the text stays where it is.
        const TComputerInfo &named = *record;
        Append(named.ComputerName, std::move(record));
    }

    // How many rows are selected. A control that keeps the count answers in one call.
    virtual int SelectedCount() const
    {
        int selected = 0;
        for (int i = 0; i < Count(); ++i) {
            if (Selected(i))
                ++selected;
        }
        return selected;
    }

    // A run of about `rows` appends begins or ends (TAppendRun pairs them, also when an append
    // throws): a control may reserve room and hold its drawing and notices until the run ends.
    virtual void BeginAppendRun(int rows) { static_cast<void>(rows); }
    virtual void EndAppendRun() {}
};

// The appends made in its lifetime are one run.
class TAppendRun
{
public:
    TAppendRun(IComputerList &list, int rows) : FList(list) { FList.BeginAppendRun(rows); }
    ~TAppendRun() { FList.EndAppendRun(); }
    TAppendRun(const TAppendRun &) = delete;
    TAppendRun &operator=(const TAppendRun &) = delete;

private:
    IComputerList &FList;
};
