#pragma once

#include <filesystem>

// Whether this user may write the regular file at path now, or, where there is none, make one in
// its folder. It only looks and never writes. A save asks before it puts a question to the user
// whose Yes would only fail.
bool MayWriteFile(const std::filesystem::path &path);
