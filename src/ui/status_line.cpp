#include "ui/status_line.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int MarginX = 6;  // before the first part, after the last
constexpr int MarginY = 3;  // above and below the line of text
constexpr int Gap = 8;      // on each side of the rule between two parts

} // namespace

QString PictureSizeText(qint64 Width, qint64 Height) { return QStringLiteral("%1 x %2").arg(Width).arg(Height); }

QString PlaceText(int Index, qsizetype Count)
{
    return Index < 0 ? QString() : QStringLiteral("%1 / %2").arg(Index + 1).arg(Count);
}

TStatusLine::TStatusLine(QWidget* Parent) : QWidget(Parent), FParts(PartCount)
{
    // The desktop's colours, not the window's grey: set role by role, since
    // what a widget does not set it takes from its parent.
    const QPalette Desktop = QApplication::palette();
    QPalette Own = palette();
    for (const QPalette::ColorRole Role : {QPalette::Window, QPalette::WindowText, QPalette::Mid})
        Own.setColor(Role, Desktop.color(Role));
    setPalette(Own);
    setAutoFillBackground(true);
}

void TStatusLine::SetParts(const QStringList& Parts)
{
    QStringList Next = Parts.mid(0, PartCount);
    while (Next.size() < PartCount)
        Next.append(QString());
    if (Next == FParts)
        return;
    FParts = Next;
    setAccessibleName(Text());
    update();
}

void TStatusLine::SetPart(Part Which, const QString& Text)
{
    QStringList Next = FParts;
    Next[Which] = Text;
    SetParts(Next);
}

QString TStatusLine::Text() const
{
    QStringList Shown;
    for (const QString& Part : FParts)
        if (!Part.isEmpty())
            Shown.append(Part);
    return Shown.join(QStringLiteral("   "));
}

QSize TStatusLine::sizeHint() const
{
    return {0, fontMetrics().height() + 2 * MarginY};
}

void TStatusLine::paintEvent(QPaintEvent*)
{
    QPainter Painter(this);
    const QPalette& Colours = palette();
    Painter.setPen(Colours.color(QPalette::Mid));
    Painter.drawLine(0, 0, width() - 1, 0);
    const QFontMetrics Metrics = fontMetrics();
    // Where the line is too short for every part, the size goes first, then
    // the place, then the zoom level; the pixel stays, cut short at the end.
    QList<bool> Shown(PartCount);
    int Needed = 2 * MarginX - (2 * Gap + 1);
    for (int I = 0; I < PartCount; ++I) {
        Shown[I] = !FParts[I].isEmpty();
        if (Shown[I])
            Needed += Metrics.horizontalAdvance(FParts[I]) + 2 * Gap + 1;
    }
    for (const Part Dropped : {SizePart, PlacePart, ZoomPart}) {
        if (Needed <= width())
            break;
        if (Shown[Dropped] && !FParts[PixelPart].isEmpty()) {
            Shown[Dropped] = false;
            Needed -= Metrics.horizontalAdvance(FParts[Dropped]) + 2 * Gap + 1;
        }
    }
    int X = MarginX;
    bool First = true;
    for (int I = 0; I < PartCount; ++I) {
        if (!Shown[I])
            continue;
        if (!First) {
            X += Gap;
            Painter.setPen(Colours.color(QPalette::Mid));
            Painter.drawLine(X, MarginY, X, height() - 1 - MarginY);
            X += Gap + 1;
        }
        First = false;
        const int Room = width() - MarginX - X;
        if (Room <= 0)
            break;
        const QString Text = Metrics.elidedText(FParts[I], Qt::ElideRight, Room);
        Painter.setPen(Colours.color(QPalette::WindowText));
        Painter.drawText(QRect(X, 0, Room, height()), Qt::AlignLeft | Qt::AlignVCenter, Text);
        X += Metrics.horizontalAdvance(Text);
    }
}
