#pragma once

#include <functional>

// For tests only: called in each replace of the settings file after its last look at the old file
// and before ReplaceFileW, where a test plays another program writing the file. The program never
// sets it.
void SetBeforeReplaceHook(std::function<void()> hook);
