#pragma once

#include <QString>
#include <stdexcept>

// The one error type of the program: it carries the text that the user sees.
// Raised by file access and by allocations that cannot be had; caught at every
// entry point from Qt into the program and shown in a box titled "Kavelin".
class KavelinError : public std::runtime_error
{
public:
    explicit KavelinError(const QString& Text)
        : std::runtime_error(Text.toStdString()), FText(Text) {}
    const QString& Text() const { return FText; }

private:
    QString FText;
};
