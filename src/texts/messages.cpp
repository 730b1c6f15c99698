/*
 * Looks up the core's UTF-8 texts in a constant table and fills their placeholders; Message takes
 * the column of the one language kept here, which SetMessageLanguage changes for later calls.
 */
#include "texts/messages.h"

namespace {

struct Entry
{
    const char* English;
    const char* Russian;
};

// Built from the same list as TextId, so an entry's position equals its enumerator's value and
// TextOf can index without a search.
constexpr Entry Table[] = {
#define KAVELIN_TEXT(name, english, russian) {english, russian},
#include "texts/text_table.inc"
#undef KAVELIN_TEXT
};

Language Current = Language::English;

} // namespace

const char* TextOf(TextId Id, Language Lang)
{
    const Entry& E = Table[static_cast<int>(Id)];
    return Lang == Language::Russian ? E.Russian : E.English;
}

void SetMessageLanguage(Language Lang) { Current = Lang; }

Language MessageLanguage() { return Current; }

std::string Message(TextId Id) { return TextOf(Id, Current); }

std::string FormatText(std::string Pattern, const std::string& Arg)
{
    for (std::size_t At = 0; At + 1 < Pattern.size(); ++At)
        if (Pattern[At] == '%' && (Pattern[At + 1] == 'S' || Pattern[At + 1] == 's'))
            return Pattern.replace(At, 2, Arg);
    return Pattern;
}

std::string FormatText(const std::string& Pattern, std::initializer_list<std::string> Args)
{
    std::string Text;
    auto Next = Args.begin();
    for (std::size_t At = 0; At < Pattern.size(); ++At) {
        const bool Placeholder = At + 1 < Pattern.size() && Pattern[At] == '%' && (Pattern[At + 1] == 'S' || Pattern[At + 1] == 's');
        // Once Args runs out, placeholders stay as they stand: "%s of %s" with {"3"} gives "3 of
        // %s".
        if (Placeholder && Next != Args.end()) {
            Text += *Next++;
            ++At;
        } else {
            Text += Pattern[At];
        }
    }
    return Text;
}
