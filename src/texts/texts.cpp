/*
 * Defines the window's text variables and fills or empties them by expanding text_table.inc with a
 * different KAVELIN_TEXT each time. A language setter also switches the core's messages, so both
 * tables stay in one language. Text already copied into widgets does not follow and must be set
 * again.
 */
#include "texts/texts.h"

#include "texts/messages.h"

#include <QStringList>

#define KAVELIN_TEXT(name, english, russian) QString name;
#include "texts/text_table.inc"
#undef KAVELIN_TEXT

void SetEnglishTexts()
{
    SetMessageLanguage(Language::English);
#define KAVELIN_TEXT(name, english, russian) name = QString::fromUtf8(english);
#include "texts/text_table.inc"
#undef KAVELIN_TEXT
}

void SetRussianTexts()
{
    SetMessageLanguage(Language::Russian);
#define KAVELIN_TEXT(name, english, russian) name = QString::fromUtf8(russian);
#include "texts/text_table.inc"
#undef KAVELIN_TEXT
}

void ClearTexts()
{
#define KAVELIN_TEXT(name, english, russian) name.clear();
#include "texts/text_table.inc"
#undef KAVELIN_TEXT
}

// One pass over Pattern, never over inserted text: "%s of %S" with "%s" and "9" gives "%s of 9".
// Placeholders beyond the last argument stay as written; surplus arguments are dropped.
QString FormatText(const QString& Pattern, const QStringList& Args)
{
    QString Text;
    auto Next = Args.begin();
    for (qsizetype At = 0; At < Pattern.size(); ++At) {
        const bool Placeholder =
            At + 1 < Pattern.size() && Pattern[At] == QLatin1Char('%') && Pattern[At + 1].toUpper() == QLatin1Char('S');
        if (Placeholder && Next != Args.end()) {
            Text += *Next++;
            // Steps onto the S; the loop's own increment then passes it.
            ++At;
        } else {
            Text += Pattern[At];
        }
    }
    return Text;
}

QString FormatText(const QString& Pattern, const QString& Arg)
{
    QString Result = Pattern;
    // Only the first placeholder is replaced; without one, Pattern comes back unchanged.
    const qsizetype At = Result.indexOf(QLatin1String("%S"), 0, Qt::CaseInsensitive);
    if (At >= 0)
        Result.replace(At, 2, Arg);
    return Result;
}

QString DialogFilter(const QString& Filter)
{
    const QStringList Parts = Filter.split(QLatin1Char('|'));
    QStringList Entries;
    // Parts go in pairs, so a lone last part, such as the empty one after a closing bar, is
    // dropped. "Pictures (*.bmp)|*.bmp;*.dib|" becomes "Pictures (*.bmp *.dib)".
    for (qsizetype I = 0; I + 1 < Parts.size(); I += 2) {
        QString Description = Parts[I];
        QString Pattern = Parts[I + 1];
        if (Pattern == QLatin1String("*.*"))
            Pattern = QStringLiteral("*");
        // The description names its pattern in parentheses; Qt takes the
        // pattern from there, so it must be the one that works.
        const qsizetype Open = Description.lastIndexOf(QLatin1Char('('));
        if (Open >= 0 && Description.endsWith(QLatin1Char(')')))
            Description = Description.left(Open).trimmed();
        Entries << Description + QStringLiteral(" (") + Pattern.replace(QLatin1Char(';'), QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return Entries.join(QStringLiteral(";;"));
}
