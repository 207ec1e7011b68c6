#pragma once

#include <QString>

#include <string_view>

// The core's UTF-8 as a QString, every character kept: unlike QString::fromUtf8, a leading U+FEFF
// stays, since in a name it is a character and no byte order mark. Invalid bytes read as U+FFFD.
QString Utf8ToQString(std::string_view utf8);
