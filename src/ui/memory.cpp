#include "ui/memory.h"

#include "texts/texts.h"

#include <QLocale>
#include <cmath>
#include <cstdio>

QString FormatRounded(double Value, int Decimals)
{
    // The step is held as a double, as 0.1 and 0.01 are written; dividing by
    // it (rather than multiplying by 10 or 100) is what decides the ties.
    static constexpr double Steps[] = {1.0, 0.1, 0.01};
    const double Step = Steps[Decimals];
    // Halves go to the even step: 2.25 with one decimal is 22.5 steps, becomes 22 and gives 2.2.
    const double Rounded = std::nearbyint(Value / Step) * Step; // ties to even

    char Digits[32];
    // Fifteen digits hide the error of multiplying by the step: 3 * 0.1 is held as
    // 0.30000000000000004 but prints as 0.3.
    std::snprintf(Digits, sizeof Digits, "%.15g", Rounded);
    QString Text = QString::fromLatin1(Digits);
    Text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return Text;
}

QString FormatByteSize(qint64 Size)
{
    constexpr qint64 Gb = qint64(1) << 30;
    constexpr qint64 Mb = qint64(1) << 20;
    constexpr qint64 Kb = qint64(1) << 10;
    // A quotient above 0 means at least one whole unit; a negative size passes all three tests and
    // is written in bytes.
    if (Size / Gb > 0)
        return FormatRounded(double(Size) / double(Gb), 2) + QLatin1Char(' ') + sGb;
    if (Size / Mb > 0)
        return FormatRounded(double(Size) / double(Mb), 2) + QLatin1Char(' ') + sMb;
    if (Size / Kb > 0)
        return FormatRounded(double(Size) / double(Kb), 1) + QLatin1Char(' ') + sKb;
    return QString::number(Size) + QLatin1Char(' ') + sBytes;
}
