// The core's texts: the table in both languages, the message language, and
// the placeholder. (The window's texts and their every word are tested with
// the window's table, which is filled from the same entries.)

#include "texts/messages.h"
#include "viewer/bmp/bmp_header.h"

#include <gtest/gtest.h>

#include <string>

TEST(Messages, EveryEntryInBothLanguagesAndTheMessageLanguageChoosesOne)
{
    const int Count = 0
#define KAVELIN_TEXT(name, english, russian) +1
#include "texts/text_table.inc"
#undef KAVELIN_TEXT
        ;
    for (int I = 0; I < Count; ++I) {
        const auto Id = static_cast<TextId>(I);
        EXPECT_STRNE(TextOf(Id, Language::English), "") << I;
        EXPECT_STRNE(TextOf(Id, Language::Russian), "") << I;
    }
    EXPECT_EQ(MessageLanguage(), Language::English);
    EXPECT_EQ(Message(TextId::sFileNotFound), "File \"%S\" not found.");
    SetMessageLanguage(Language::Russian);
    EXPECT_EQ(Message(TextId::sFileNotFound), "Файл \"%S\" не найден.");
    HeaderCheck Check;
    Check.Refusal = HeaderRefusal::UnsupportedBitDepth;
    Check.Info.biBitCount = 16;
    EXPECT_EQ(RefusalMessage(Check, "a.bmp"), "Разрядность 16 не поддерживается.");
    SetMessageLanguage(Language::English);
    EXPECT_EQ(RefusalMessage(Check, "a.bmp"), "16 is unsupported image bitdepth.");
    Check.Refusal = HeaderRefusal::NotValidBmp;
    EXPECT_EQ(RefusalMessage(Check, "a b.BMP"), "\"a b.BMP\" is not valid BMP file.");
}

TEST(Messages, FormatTextPutsTheArgumentWhereThePlaceholderStands)
{
    EXPECT_EQ(FormatText("[%s]", "x"), "[x]");
    EXPECT_EQ(FormatText("[%S]", "x"), "[x]");
    EXPECT_EQ(FormatText("no placeholder", "x"), "no placeholder");
    EXPECT_EQ(FormatText("100% sure %S", "x"), "100% sure x");
    EXPECT_EQ(FormatText("%S and %S", "x"), "x and %S");
    EXPECT_EQ(FormatText("ends in %", "x"), "ends in %");
}

// Several placeholders are filled in one pass: what an argument holds, a
// file name with "%S" in it, is never filled in its turn.
TEST(Messages, FormatTextFillsEveryPlaceholderInOrder)
{
    EXPECT_EQ(FormatText("\"%S\" ends early: %S rows are missing.", {"50%S.bmp", "7"}),
              "\"50%S.bmp\" ends early: 7 rows are missing.");
    EXPECT_EQ(FormatText("%s-%S-%S", {"a", "b"}), "a-b-%S");
    EXPECT_EQ(FormatText("100% of %S", {"x", "y"}), "100% of x");
}
