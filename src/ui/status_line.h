#pragma once

// The status line along the bottom of the main window: one line of parts
// (the picture's size, the zoom level, the file's place in its folder, the
// file pixel under the pointer), each left out while it is empty, in the
// desktop's colours, apart from the grey around the picture.

#include <QStringList>
#include <QWidget>

class TStatusLine : public QWidget
{
    Q_OBJECT

public:
    enum Part { SizePart, ZoomPart, PlacePart, PixelPart, PartCount };

    explicit TStatusLine(QWidget* Parent = nullptr);

    // The parts, PartCount of them; one that is empty is not shown.
    const QStringList& Parts() const { return FParts; }
    void SetParts(const QStringList& Parts);
    void SetPart(Part Which, const QString& Text);
    // The parts shown, one after the other, as a screen reader reads them.
    QString Text() const;

    // One line of the font, with a margin above and below.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QStringList FParts;
};

// "1200 x 800": a picture's size in the status line.
QString PictureSizeText(qint64 Width, qint64 Height);

// "3 / 17": the place of entry Index (from 0) in a list of Count, or empty
// for a file that is not in the list (Index -1).
QString PlaceText(int Index, qsizetype Count);
