#pragma once

#include <QString>

#include <exception>
#include <string>

// Every failure of the program is one of these. The message is what the user is shown; the class
// name is what the start-up error box names.
class Exception : public std::exception
{
public:
    explicit Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toStdString()) {}

    const QString &Message() const noexcept { return FMessage; }
    virtual const char *ClassName() const noexcept { return "Exception"; }
    const char *what() const noexcept override { return FUtf8.c_str(); }

private:
    QString FMessage;
    std::string FUtf8;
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
