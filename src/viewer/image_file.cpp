#include "viewer/image_file.h"

#include "viewer/kavelin_error.h"

#include <QSaveFile>

void SaveImageFile(const QImage& Image, const QString& Path, const char* Format)
{
    auto Fail = [&](const QString& Reason) {
        throw KavelinError(QStringLiteral("Cannot write \"%1\". %2").arg(Path, Reason));
    };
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
