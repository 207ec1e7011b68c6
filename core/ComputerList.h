#pragma once

#include "core/ComputerInfo.h"

#include <QString>

#include <memory>
#include <vector>

// The computers as the window shows them: rows in order, each with its shown text, the record it
// owns and its selected state. Loading, saving and waking work on this, never on a widget.
class IComputerList
{
public:
    virtual ~IComputerList() = default;

    virtual int Count() const = 0;
    // Row access throws EListError for an index outside 0..Count()-1.
    virtual QString Text(int index) const = 0;
    virtual TComputerInfo *Record(int index) const = 0;
    virtual bool Selected(int index) const = 0;
    // Appends an unselected row that takes ownership of the record. Throws EOutOfResources when the
    // list can't take another row; the record is then destroyed.
    virtual void Append(const QString &text, std::unique_ptr<TComputerInfo> record) = 0;
};

// A list held in memory, for code and tests that run without a window.
class TMemoryComputerList : public IComputerList
{
public:
    int Count() const override;
    QString Text(int index) const override;
    TComputerInfo *Record(int index) const override;
    bool Selected(int index) const override;
    void Append(const QString &text, std::unique_ptr<TComputerInfo> record) override;

    // Convenience for tests: append a row built from a name and MAC bytes.
    void Add(const QString &name, const QByteArray &mac, bool selected = false);
    void SetSelected(int index, bool selected);
    void Delete(int index);
    void Clear();

private:
    struct Row
    {
        QString text;
        std::unique_ptr<TComputerInfo> record;
        bool selected = false;
    };
    const Row &At(int index) const;

    std::vector<Row> FRows;
};
