#pragma once

#include "commands/MainWindowView.h"

#include <string>
#include <vector>

// A computer list held in memory, for tests, fuzz targets and benchmarks that run without a window.
class TMemoryComputerList : public IComputerRows
{
public:
    int Count() const override;
    std::string Text(int index) const override;
    TComputerInfo *Record(int index) const override;
    bool Selected(int index) const override;
    void Append(const std::string &text, std::unique_ptr<TComputerInfo> record) override;
    void DeleteRow(int index) override { Delete(index); }
    // Clears the row's selected state, as the system's list controls do.
    void SetRowText(int index, const std::string &text) override;
    void SelectRow(int index) override { SetSelected(index, true); }

    // Appends a row built from a name and MAC bytes.
    void Add(const std::string &name, const TBytes &mac, bool selected = false);
    void SetSelected(int index, bool selected);
    void Delete(int index);
    void Clear();

private:
    struct Row
    {
        std::string text;
        std::unique_ptr<TComputerInfo> record;
        bool selected = false;
    };
    const Row &At(int index) const;

    std::vector<Row> FRows;
};
