#pragma once

// The program's texts for code that runs without the window: the same table
// as the window's (text_table.inc), as UTF-8, in the language the window has
// chosen (English until then).

#include <initializer_list>
#include <string>

enum class Language { English, Russian };

enum class TextId {
#define KAVELIN_TEXT(name, english, russian) name,
#include "texts/text_table.inc"
#undef KAVELIN_TEXT
};

// The entry in Lang, UTF-8.
const char* TextOf(TextId Id, Language Lang);

// The language of Message; the window sets it with its own texts.
void SetMessageLanguage(Language Lang);
Language MessageLanguage();

// The entry in the message language.
std::string Message(TextId Id);

// Puts Arg where the "%S" (or "%s") placeholder of Pattern stands.
std::string FormatText(std::string Pattern, const std::string& Arg);

// Puts the Args, in order, where the placeholders of Pattern stand; what an
// Arg holds is never taken for a placeholder.
std::string FormatText(const std::string& Pattern, std::initializer_list<std::string> Args);
