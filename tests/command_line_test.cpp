// The viewer's command line: a lone --help or --version is answered on
// standard output, without a display and without a word to a running
// instance; every other parameter is still a name to open. The main() of the
// single-instance tests.

#include "app/command_line.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

// Readable failures for Qt's texts, in every test of the single instance.
void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }
void PrintTo(const QStringList& List, std::ostream* Out)
{
    *Out << '{';
    for (qsizetype I = 0; I < List.size(); ++I) {
        *Out << (I ? ", " : "");
        PrintTo(List[I], Out);
    }
    *Out << '}';
}

namespace {

TEST(CommandLine, OnlyALoneHelpOrVersionIsAnswered)
{
    const std::optional<QString> Help = HelpOrVersionText({"--help"});
    ASSERT_TRUE(Help.has_value());
    EXPECT_TRUE(Help->startsWith("Usage: kavelin [FILE-OR-FOLDER]\n"));
    EXPECT_TRUE(Help->contains("--version"));
    EXPECT_EQ(HelpOrVersionText({"-h"}), Help);
    EXPECT_EQ(HelpOrVersionText({"--version"}), QString("kavelin " KAVELIN_VERSION "\n"));

    // Names to open, as they always were: also those that look like options.
    const QStringList Names[] = {
        {},
        {"a.bmp"},
        {"--help", "a.bmp"},
        {"a.bmp", "--version"},
        {"--help", "--version"},
        {"--helpx"},
        {"--help=1"},
        {"-hv"},
        {"-x.bmp"},
        {"-"},
        {"--"},
        {"-help"},
        {"--Help"},
        {"-v"},
        {""},
    };
    for (const QStringList& Params : Names)
        EXPECT_EQ(HelpOrVersionText(Params), std::nullopt) << Params.join(' ').toStdString();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication App(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
