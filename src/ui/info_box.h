#pragma once

// The file information box: the text of the file information and, under it,
// the plot of the shown picture's levels.

#include "filters/levels.h"

#include <QDialog>
#include <QColor>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <vector>

class QDialogButtonBox;
class QLabel;

// The height in pixels of the bar of Count in a strip Height pixels high whose
// largest count is Most: in proportion, rounded up, so that every level that
// occurs shows; 0 for a count of 0.
int BarHeight(std::uint32_t Count, std::uint32_t Most, int Height);

// The plot of a picture's levels: a strip for each channel, red, green and
// blue from the top, or one grey strip where the three count alike (a picture
// of greys). Column L of a strip is level L; its bar rises from the strip's
// foot in the channel's ink, all bars against the largest count of the plot.
class HistogramPlot : public QWidget
{
    Q_OBJECT

public:
    static constexpr int StripHeight = 48;
    static constexpr int StripGap = 6;
    // Behind the bars, and the frame around each strip.
    static const QColor Paper;
    static const QColor Frame;

    struct Strip
    {
        const Histogram* Counts;
        QColor Ink;
    };

    explicit HistogramPlot(const ChannelHistograms& Counts, QWidget* Parent = nullptr);

    const std::vector<Strip>& Strips() const { return FStrips; }
    // Where strip Index draws, inside its frame: 256 columns, one a level.
    QRect StripArea(int Index) const;
    std::uint32_t Most() const { return FMost; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    ChannelHistograms FCounts;
    std::vector<Strip> FStrips;
    std::uint32_t FMost = 0;
};

// The box: titled "Kavelin", the information icon, Text as it is written
// (never as markup), the plot of Counts under it, one OK button; Esc closes
// it as OK does.
class TInfoBox : public QDialog
{
    Q_OBJECT

public:
    TInfoBox(QWidget* Parent, const QString& Text, const ChannelHistograms& Counts);

    QLabel* Label1 = nullptr;
    HistogramPlot* Plot1 = nullptr;
    QDialogButtonBox* Buttons1 = nullptr;
};
