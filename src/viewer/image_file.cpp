#include "viewer/image_file.h"

#include "texts/texts.h"
#include "viewer/kavelin_error.h"

#include <QFileInfo>
#include <QSaveFile>

void SaveImageFile(const QImage& Image, const QString& Path, const char* Format)
{
    auto Fail = [&](const QString& Reason) {
        throw KavelinError(QStringLiteral("Cannot write \"%1\". %2").arg(Path, Reason));
    };
    // The temporary file would be renamed over whatever is at Path (or at the
    // end of a link), so a FIFO or a device would become a regular file. A
    // folder gets QSaveFile's own message.
    const QFileInfo Existing(Path);
    if (Existing.exists() && !Existing.isFile() && !Existing.isDir())
        throw KavelinError(FormatText(sWriteNotRegularFile, Path));
    QSaveFile File(Path);
    if (!File.open(QIODevice::WriteOnly))
        Fail(File.errorString());
    const bool Saved = Image.save(&File, Format);
    if (!Saved && File.error() == QFileDevice::NoError) {
        File.cancelWriting();
        Fail(QStringLiteral("The picture could not be encoded."));
    }
    // After a failed write, commit discards the temporary file and gives the
    // system's reason.
    if (!File.commit() || !Saved)
        Fail(File.errorString());
}
