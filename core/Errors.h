#pragma once

#include <exception>
#include <string>

// Every failure of the program is one of these. The message (UTF-8) is what the user is shown; the
// class name is what the start-up error box names.
class Exception : public std::exception
{
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}

    const std::string &Message() const noexcept { return FMessage; }
    virtual const char *ClassName() const noexcept { return "Exception"; }
    const char *what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// A row index outside the list. Message: "List index out of bounds (N)".
class EListError : public Exception
{
public:
    explicit EListError(int index);
    const char *ClassName() const noexcept override { return "EListError"; }
};

// The list could not take another row. Message: "行を挿入できません".
class EOutOfResources : public Exception
{
public:
    EOutOfResources();
    const char *ClassName() const noexcept override { return "EOutOfResources"; }
};
