#include "ui/lazy_icon.h"

#include <QFile>
#include <QIconEngine>
#include <optional>

namespace {

class LazyIconEngine final : public QIconEngine
{
public:
    explicit LazyIconEngine(QString Path) : FPath(std::move(Path)) {}

    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override
    {
        Real().paint(Painter, Rect, Qt::AlignCenter, Mode, State);
    }
    QSize actualSize(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override
    {
        return Real().actualSize(Size, Mode, State);
    }
    // Size is in device pixels, as QIcon hands it to an engine: the file's
    // own engine gets it as it is (a ratio of 1 passes it on unscaled), and
    // QIcon gives the pixmap its ratio after. The SVG engine draws a scaled
    // pixmap as a plain one of the size asked for.
    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override
    {
        return Real().pixmap(Size, 1.0, Mode, State);
    }
    QPixmap scaledPixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State, qreal) override
    {
        return Real().pixmap(Size, 1.0, Mode, State);
    }
    QList<QSize> availableSizes(QIcon::Mode Mode, QIcon::State State) override
    {
        return Real().availableSizes(Mode, State);
    }
    QIconEngine* clone() const override { return new LazyIconEngine(FPath); }
    QString key() const override { return QStringLiteral("KavelinLazyIcon"); }
    bool isNull() override { return FIcon ? FIcon->isNull() : !QFile::exists(FPath); }

private:
    const QIcon& Real()
    {
        if (!FIcon)
            FIcon.emplace(FPath);
        return *FIcon;
    }

    QString FPath;
    std::optional<QIcon> FIcon; // read at first use
};

} // namespace

QIcon LazyIcon(const QString& Path) { return QIcon(new LazyIconEngine(Path)); }
