#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>

// The window's text table: one variable per entry, holding the text of the
// active language. All are empty until one of the setters has run, which also
// sets the language of the core's messages (texts/messages.h).
#define KAVELIN_TEXT(name, english, russian) extern QString name;
#include "texts/text_table.inc"
#undef KAVELIN_TEXT

// Fill the table with the English or the Russian version.
void SetEnglishTexts();
void SetRussianTexts();

// Empty every entry (program end).
void ClearTexts();

// Puts Arg where the "%S" (or "%s") placeholder of Pattern stands.
QString FormatText(const QString& Pattern, const QString& Arg);

// Puts the Args, in order, where the placeholders of Pattern stand; what an
// Arg holds is never taken for a placeholder.
QString FormatText(const QString& Pattern, const QStringList& Args);
inline QString FormatText(const QString& Pattern, std::initializer_list<QString> Args)
{
    return FormatText(Pattern, QStringList(Args));
}

// A file-dialog filter of the table ("Description|pattern|...") in the form of
// Qt's file dialogs ("Description (pattern);;..."); "*.*" matches every name.
QString DialogFilter(const QString& Filter);
