#pragma once

// What file managers leave in the user's thumbnail cache, written by the
// tests: failure records, small PNG files whose texts name the file that no
// thumbnailer could read (Thumb::URI, and Thumb::Mimetype where the maker
// noted the type).

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

namespace fixture {

// Writes a 1 x 1 PNG with Texts (key, value) to Path, making its folder;
// returns Path.
inline QString WriteThumbnailRecord(const QString& Path, const QList<QPair<QString, QString>>& Texts)
{
    QDir().mkpath(QFileInfo(Path).path());
    QImage Record(1, 1, QImage::Format_ARGB32);
    Record.fill(Qt::transparent);
    for (const auto& [Key, Value] : Texts)
        Record.setText(Key, Value);
    Record.save(Path, "PNG");
    return Path;
}

// The failure record that GNOME's thumbnail factory keeps for Uri.
inline QString WriteFailureRecord(const QString& CacheHome, const QString& Name, const QString& Uri)
{
    return WriteThumbnailRecord(
        CacheHome + "/thumbnails/fail/gnome-thumbnail-factory/" + Name,
        {{"Thumb::URI", Uri}, {"Thumb::MTime", "1700000000"}, {"Software", "GNOME::ThumbnailFactory"}});
}

// Environment variables set or removed for a scope, as they were after it.
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment()
    {
        for (auto It = FSaved.rbegin(); It != FSaved.rend(); ++It)
            It->second ? qputenv(It->first.constData(), *It->second) : qunsetenv(It->first.constData());
    }
    // Value none: the variable is removed.
    void Set(const char* Name, const std::optional<QString>& Value)
    {
        FSaved.emplace_back(Name, qEnvironmentVariableIsSet(Name) ? std::optional(qgetenv(Name)) : std::nullopt);
        Value ? qputenv(Name, Value->toUtf8()) : qunsetenv(Name);
    }

private:
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> FSaved;
};

} // namespace fixture
