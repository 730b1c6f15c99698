#include "app/command_line.h"

#include "folder/file_uri.h"
#include "folder/paths.h"

#include <QCommandLineParser>

std::optional<QString> HelpOrVersionText(const QStringList& Params)
{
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
    return std::nullopt;
}

QStringList HandOverParams(const QStringList& Params)
{
    QStringList Sent;
    for (const QString& Param : Params)
        Sent << (Param.isEmpty() || IsUri(NativePath(Param)) ? Param : AbsolutePath(Param));
    return Sent;
}
