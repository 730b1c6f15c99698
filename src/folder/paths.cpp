#include "folder/paths.h"

#include <QFileInfo>

namespace {

bool IsDelimiter(QChar C)
{
#ifdef Q_OS_WIN
    return C == QLatin1Char('/') || C == QLatin1Char('\\') || C == QLatin1Char(':');
#else
    return C == QLatin1Char('/');
#endif
}

qsizetype LastDelimiter(const QString& Path)
{
    for (qsizetype I = Path.size() - 1; I >= 0; --I)
        if (IsDelimiter(Path[I]))
            return I;
    return -1;
}

} // namespace

bool IsFile(const QString& Path)
{
    const QFileInfo Info(Path);
    return !Path.isEmpty() && Info.exists() && !Info.isDir();
}

bool FileMissing(const QString& Path) { return !IsFile(Path); }

bool IsDirectory(const QString& Path) { return !Path.isEmpty() && QFileInfo(Path).isDir(); }

bool NameUnreadable(const QString& Path)
{
    return Path.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(Path);
}

QString AddBackslash(const QString& Path)
{
    if (Path.isEmpty() || IsDelimiter(Path.back()))
        return Path;
    return Path + QLatin1Char('/');
}

QString NamePart(const QString& Path) { return Path.mid(LastDelimiter(Path) + 1); }

QString FolderPart(const QString& Path) { return Path.left(LastDelimiter(Path) + 1); }
