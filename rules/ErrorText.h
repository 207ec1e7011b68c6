#pragma once

#include <exception>
#include <string>
#include <string_view>

// The texts of the two error boxes. Both front ends catch every error that escapes an event of the
// running window, and every error that escapes start-up, and build the box's text with these.

// The default error box's text for a message: a "." is appended when the message is not empty and
// its last character's code point is above "."'s. Letters, digits and double-byte characters
// ("。" included) get one; ".", ")", "!", a blank or a line break at the end don't. The message is
// UTF-8; a last byte that does not end a valid character counts as U+FFFD and gets a ".".
// The box: caption ApplicationTitle, an error (stop) icon, one OK button, modal to the application.
std::string AppendPeriod(std::string_view message);

// The message an error carries: Exception::Message() for ours, what() for any other.
std::string ErrorMessage(const std::exception &error);

// The name of an error's class: Exception::ClassName() for ours ("EIdSocketError"), else
// "std::exception".
std::string ErrorClassName(const std::exception &error);

// What an error of unknown type (thrown as something that is no std::exception) shows.
inline constexpr const char *UnknownErrorMessage = "Unknown error";

// The start-up error box's text: the error's class name, ": ", its message
// ("EIdSocketError: Socket Error # 24\r\nToo many open files."). The box: caption
// StartupErrorCaption, an error icon, one OK button, modal to the application; the program then
// ends with exit code 1 without having read the settings file.
std::string StartupErrorText(const std::exception &error);
// For an error of unknown type: UnknownErrorMessage.
std::string StartupErrorText();
