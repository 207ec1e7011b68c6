#pragma once

#include "core/ComputerList.h"

#include <string>
#include <vector>

// A computer list held in memory, for tests, fuzz targets and benchmarks that run without a window.
class TMemoryComputerList : public IComputerList
{
public:
    int Count() const override;
    std::string Text(int index) const override;
    TComputerInfo *Record(int index) const override;
    bool Selected(int index) const override;
    void Append(const std::string &text, std::unique_ptr<TComputerInfo> record) override;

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
