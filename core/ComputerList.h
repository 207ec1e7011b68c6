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
};
