#pragma once

// The fixture of GoogleTest suites that work on files: each test gets a private folder of its own,
// made before it and removed with everything in it after it. A table's fixture derives from it
// and from ::testing::WithParamInterface<Row>.

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

class TempDirTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.IsValid()) << "no private folder under the system's temporary folder";
    }
    // Where the program would keep its settings file, were it started in the folder.
    std::filesystem::path Path() const { return FDir.FilePath("pellmora.INI"); }

    TTempDir FDir;
};
