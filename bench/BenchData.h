#pragma once

#include "core/Bytes.h"
#include "core/ComputerList.h"
#include "tests/support/TestFiles.h"

#include <filesystem>
#include <string>

// Computer lists that look like real ones: host names, owners and rooms, about a third of them
// Japanese. The same index always gives the same computer, so every run measures the same bytes.

// The name of computer i (0-based), UTF-8. Never empty; unique within a list.
std::string BenchComputerName(int i);
// Six MAC bytes for computer i; unique for i below 2^24.
TBytes BenchMacAddress(int i);
// Appends computers 0..count-1 to the list, unselected.
void FillBenchList(IComputerList &list, int count);
// Writes a settings file of count computers as the program itself writes it. Returns its bytes.
std::string WriteBenchSettings(const std::filesystem::path &path, int count);

// Where the benchmarks keep their files: $PELLMORA_BENCH_DIR, else the system's temporary directory.
std::filesystem::path BenchDirectory();
