/*
 * Answers a start that asks only for help or the version, and prepares the parameters of other
 * starts for a running instance. The two jobs share no state. HelpOrVersionText decides from the
 * parameter list alone and takes the long text from HelpText, which sets the strings of
 * HelpOfPlatform into wording common to the platforms.
 */
#include "app/command_line.h"

#include "folder/file_uri.h"
#include "folder/paths.h"

#include <QCommandLineParser>

QString HelpText()
{
    const THelpOfPlatform Platform = HelpOfPlatform();
    // Session begins a line in mid-sentence and a comma follows it, so it carries no line feed,
    // unlike Usage and Options.
    return QStringLiteral("Usage: kavelin [FILE-OR-FOLDER]\n"
                          "       kavelin --help | --version\n") +
           QLatin1String(Platform.Usage) +
           QStringLiteral("\n"
                          "Kavelin views very large BMP pictures of every kind (1 to 32 bits per\n"
                          "pixel, RLE8 and RLE4, bit fields, OS/2 files), reading from the file only\n"
                          "the rows and columns it shows.\n"
                          "\n"
                          "FILE-OR-FOLDER is a BMP file to open, or a folder whose first BMP file\n"
                          "opens. Quote a path that holds blanks: the first start joins several\n"
                          "parameters into one path without blanks. When Kavelin already runs\n") +
           QLatin1String(Platform.Session) +
           QStringLiteral(", its window opens each parameter in turn and this\n"
                          "start ends.\n"
                          "\n"
                          "  -h, --help   show this text\n"
                          "  --version    show the version\n") +
           QLatin1String(Platform.Options) +
           QStringLiteral("\n"
                          "In the window the right mouse button opens the menu of every command;\n"
                          "the keys and the mouse are described in ") +
           QLatin1String(Platform.Manual) + QStringLiteral(".\n");
}

std::optional<QString> HelpOrVersionText(const QStringList& Params)
{
    // Without this test the parser would accept --help and --version together and answer one of
    // them.
    if (Params.size() != 1)
        return std::nullopt;
    QCommandLineParser Parser;
    const QCommandLineOption Help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this text."));
    const QCommandLineOption Version(QStringLiteral("version"), QStringLiteral("Show the version."));
    Parser.addOption(Help);
    Parser.addOption(Version);
    // Anything else, a name that looks like an option too, is a name to open.
    if (!Parser.parse(QStringList{QStringLiteral("kavelin")} + Params) || !Parser.positionalArguments().isEmpty())
        return std::nullopt;
    if (Parser.isSet(Version))
        return QStringLiteral("kavelin " KAVELIN_VERSION "\n");
    if (Parser.isSet(Help))
        return HelpText();
    // A lone "--" gets here: it parses without error, sets no option and leaves no positional
    // argument.
    return std::nullopt;
}

QStringList HandOverParams(const QStringList& Params)
{
    // One entry goes out for each that comes in, in the same order; NativePath serves only the URI
    // test.
    QStringList Sent;
    for (const QString& Param : Params)
        Sent << (Param.isEmpty() || IsUri(NativePath(Param)) ? Param : AbsolutePath(Param));
    return Sent;
}
