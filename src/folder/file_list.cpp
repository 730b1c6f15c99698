#include "folder/file_list.h"

#include "folder/paths.h"

#include <QCollator>
#include <QDir>
#include <algorithm>

QStringList ListBmpFiles(const QString& Folder)
{
    if (Folder.isEmpty())
        return {};
    QDir Dir(Folder);
    Dir.setNameFilters({QStringLiteral("*.bmp")});
    QStringList Names = Dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    QCollator Collator;
    Collator.setCaseSensitivity(Qt::CaseInsensitive);
    Collator.setNumericMode(true);
    std::stable_sort(Names.begin(), Names.end(),
                     [&](const QString& A, const QString& B) { return Collator.compare(A, B) < 0; });
    return Names;
}

QString FirstBmpFile(const QString& Folder)
{
    const QStringList Names = ListBmpFiles(Folder);
    return Names.isEmpty() ? QString() : AddBackslash(Folder) + Names.first();
}
