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

// The error of a picture of W x H pixels whose memory cannot be had.
inline KavelinError PictureMemoryError(long long W, long long H)
{
    return KavelinError(QStringLiteral("Not enough memory for a picture of %1 x %2 pixels.").arg(W).arg(H));
}
