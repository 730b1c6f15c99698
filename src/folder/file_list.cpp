#include "folder/file_list.h"

#include "folder/paths.h"
#include "platform/platform.h"

#include <algorithm>

namespace {

// A run of digits from I on, as a number of any length: leading zeros dropped.
QStringView Number(const QString& Name, qsizetype& I)
{
    const qsizetype Start = I;
    while (I < Name.size() && Name[I].isDigit())
        ++I;
    QStringView Digits = QStringView(Name).mid(Start, I - Start);
    while (Digits.size() > 1 && Digits.front() == QLatin1Char('0'))
        Digits = Digits.mid(1);
    return Digits;
}

} // namespace

int NameOrder(const QString& A, const QString& B)
{
    qsizetype I = 0, J = 0;
    while (I < A.size() && J < B.size()) {
        if (A[I].isDigit() && B[J].isDigit()) {
            const QStringView NumberA = Number(A, I), NumberB = Number(B, J);
            if (NumberA.size() != NumberB.size())
                return NumberA.size() < NumberB.size() ? -1 : 1;
            if (const int Order = NumberA.compare(NumberB))
                return Order;
            continue;
        }
        const char32_t CharA = QChar::toCaseFolded(A[I].unicode()), CharB = QChar::toCaseFolded(B[J].unicode());
        if (CharA != CharB)
            return CharA < CharB ? -1 : 1;
        ++I;
        ++J;
    }
    if (I < A.size() || J < B.size())
        return I < A.size() ? 1 : -1;
    return QString::compare(A, B, Qt::CaseSensitive); // one order for names that differ only in case
}

QStringList ListBmpFiles(const QString& Folder)
{
    // Regular files and links to them only: a FIFO, a socket or a device is
    // no picture. The system's own listing, as Qt's leaves out the names that
    // are no valid text.
    QStringList Names;
    for (const std::string& Native : platform::RegularFilesIn(NativePath(Folder))) {
        const QString Name = PathFromNative(Native);
        if (Name.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive))
            Names << Name;
    }
    std::stable_sort(Names.begin(), Names.end(), [](const QString& A, const QString& B) { return NameOrder(A, B) < 0; });
    return Names;
}

QString FirstBmpFile(const QString& Folder)
{
    const QStringList Names = ListBmpFiles(Folder);
    return Names.isEmpty() ? QString() : AddBackslash(Folder) + Names.first();
}

int FindName(const QStringList& List, const QString& Name)
{
    for (int I = 0; I < List.size(); ++I)
        if (List[I].compare(Name, Qt::CaseInsensitive) == 0)
            return I;
    return -1;
}

int StepTarget(Step Direction, int Current, int Count)
{
    switch (Direction) {
    case Step::Next: return Current < Count - 1 ? Current + 1 : -1;
    case Step::Previous: return Current > 0 && Current < Count ? Current - 1 : -1;
    case Step::First: return Count > 0 ? 0 : -1;
    case Step::Last: return Count > 0 ? Count - 1 : -1;
    }
    return -1;
}

QString FileOrFirstBmp(const QString& Path)
{
    return IsDirectory(Path) ? FirstBmpFile(Path) : Path;
}
