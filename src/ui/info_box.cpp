/*
 * Draws level counts as bar strips and sets them under a text in a modal dialog. The plot's
 * constructor settles the strips, their common maximum and the widget's fixed size, so painting
 * only reads them and turns each count into a bar through BarHeight. The dialog builds the plot
 * from the counts it is given and lets its layout fix the window's size around the contents.
 */
#include "ui/info_box.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

const QColor HistogramPlot::Paper(255, 255, 255);
const QColor HistogramPlot::Frame(160, 160, 160);

namespace {

const QColor RedInk(204, 0, 0);
const QColor GreenInk(0, 153, 0);
const QColor BlueInk(0, 0, 204);
const QColor GreyInk(80, 80, 80);

constexpr int Levels = 256;

} // namespace

int BarHeight(std::uint32_t Count, std::uint32_t Most, int Height)
{
    if (Count == 0 || Most == 0)
        return 0;
    // The product needs 64 bits: at a height of 48, a count above 89,478,485 would overflow 32.
    const std::uint64_t Scaled = std::uint64_t{Count} * static_cast<std::uint64_t>(Height);
    // Adding Most - 1 rounds the division up: a count of 1 against 1000 at height 48 gives (48 +
    // 999) / 1000 = 1. The cap holds a Count above Most to the full height.
    return static_cast<int>(std::min<std::uint64_t>((Scaled + Most - 1) / Most, static_cast<std::uint64_t>(Height)));
}

HistogramPlot::HistogramPlot(const ChannelHistograms& Counts, QWidget* Parent) : QWidget(Parent), FCounts(Counts)
{
    // The strips point into FCounts, the widget's own member, not into the constructor's argument.
    // For greys, Red stands for all three channels.
    if (FCounts.Grey())
        FStrips = {{&FCounts.Red, GreyInk}};
    else
        FStrips = {{&FCounts.Red, RedInk}, {&FCounts.Green, GreenInk}, {&FCounts.Blue, BlueInk}};
    for (const Strip& S : FStrips)
        FMost = std::max(FMost, *std::max_element(S.Counts->begin(), S.Counts->end()));
    // Only after FStrips is filled, as sizeHint counts the strips: three give 258 by 162 pixels,
    // one gives 258 by 50.
    setFixedSize(sizeHint());
}

QRect HistogramPlot::StripArea(int Index) const
{
    // Each strip inside a frame of one pixel.
    return QRect(1, 1 + Index * (StripHeight + 2 + StripGap), Levels, StripHeight);
}

QSize HistogramPlot::sizeHint() const
{
    const int Strips = static_cast<int>(FStrips.size());
    return {Levels + 2, Strips * (StripHeight + 2) + (Strips - 1) * StripGap};
}

void HistogramPlot::paintEvent(QPaintEvent*)
{
    QPainter Painter(this);
    for (int I = 0; I < static_cast<int>(FStrips.size()); ++I) {
        const QRect Area = StripArea(I);
        // The frame is filled as a whole rectangle, then the paper over all but its outer pixel.
        Painter.fillRect(Area.adjusted(-1, -1, 1, 1), Frame);
        Painter.fillRect(Area, Paper);
        const Histogram& Counts = *FStrips[static_cast<std::size_t>(I)].Counts;
        for (int Level = 0; Level < Levels; ++Level) {
            const int Bar = BarHeight(Counts[static_cast<std::size_t>(Level)], FMost, StripHeight);
            // QRect::bottom() is the last row inside, hence the + 1: a bar of 48 starts at the
            // strip's top row.
            if (Bar > 0)
                Painter.fillRect(Area.left() + Level, Area.bottom() + 1 - Bar, 1, Bar,
                                 FStrips[static_cast<std::size_t>(I)].Ink);
        }
    }
}

TInfoBox::TInfoBox(QWidget* Parent, const QString& Text, const ChannelHistograms& Counts)
    : QDialog(Parent, Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) // as a message box's
{
    setWindowTitle(QStringLiteral("Kavelin"));
    setModal(true);
    auto* Icon = new QLabel(this);
    const int IconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    Icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(IconSize, IconSize));
    Label1 = new QLabel(Text, this);
    Label1->setTextFormat(Qt::PlainText); // a file name such as "x<b>y.bmp" stays as it is
    Label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Plot1 = new HistogramPlot(Counts, this);
    Buttons1 = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(Buttons1, &QDialogButtonBox::accepted, this, &QDialog::accept);
    Buttons1->button(QDialogButtonBox::Ok)->setDefault(true);

    auto* Layout = new QGridLayout(this);
    Layout->addWidget(Icon, 0, 0, 2, 1, Qt::AlignTop);
    Layout->addWidget(Label1, 0, 1);
    Layout->addWidget(Plot1, 1, 1, Qt::AlignLeft);
    Layout->addWidget(Buttons1, 2, 0, 1, 2);
    Layout->setSizeConstraint(QLayout::SetFixedSize);
}
