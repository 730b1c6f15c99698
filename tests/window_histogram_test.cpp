// The file information's plot of the shown picture's levels: the counts the
// window hands to the box for pictures of known colours (of the picture as
// it shows, never of the file), none for a 1-bit picture, and the box itself:
// the information's text as it is, the bars where the counts put them, one
// OK button, Esc to close it.

#include "gui_fixture.h"
#include "hang_guard.h"
#include "ui/info_box.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <map>

namespace {

class HistogramTest : public WindowTest
{
protected:
    // The box the file information shows.
    ShownMessage Information()
    {
        Messages.clear();
        Form->NInfo->trigger();
        EXPECT_EQ(Messages.size(), 1u);
        return Messages.empty() ? ShownMessage() : Messages.back();
    }
};

// Levels and their counts, the rest 0.
using Counts = std::map<int, std::uint32_t>;

void ExpectCounts(const Histogram& Got, const Counts& Want, const char* Channel)
{
    for (int Level = 0; Level < 256; ++Level) {
        const auto It = Want.find(Level);
        EXPECT_EQ(Got[static_cast<std::size_t>(Level)], It == Want.end() ? 0u : It->second) << Channel << " " << Level;
    }
}

// 40 x 10 pixels: 20 columns of pure red, 10 of half green, 10 of dark blue.
fixture::Bmp KnownColours()
{
    fixture::Bmp Spec;
    Spec.Width = 40;
    Spec.Height = 10;
    Spec.Pixel = [](int X, int) -> std::uint32_t { return X < 20 ? 0xFF0000 : X < 30 ? 0x008000 : 0x000040; };
    return Spec;
}

TEST_F(HistogramTest, TheCountsAreThoseOfThePictureAsItShows)
{
    fixture::Bmp Greys = Picture(20, 10, 8);
    Greys.Palette = {qRgb(0, 0, 0), qRgb(85, 85, 85), qRgb(170, 170, 170), qRgb(255, 255, 255)};
    Greys.Pixel = [](int X, int) { return static_cast<std::uint32_t>(X % 4); };
    fixture::Bmp Colours = Picture(20, 10, 8);
    Colours.Palette = {qRgb(10, 20, 30), qRgb(200, 100, 0)};
    Colours.Pixel = [](int X, int Y) { return static_cast<std::uint32_t>((X + Y) % 2); };
    const struct
    {
        const char* Name;
        fixture::Bmp Spec;
        Counts Red, Green, Blue;
        bool Grey;
    } Cases[] = {
        {"24-bit", KnownColours(), {{255, 200}, {0, 200}}, {{0, 300}, {128, 100}}, {{0, 300}, {64, 100}}, false},
        // Through the palette: four greys, 50 pixels each, in one plot.
        {"8-bit greys", Greys, {{0, 50}, {85, 50}, {170, 50}, {255, 50}}, {{0, 50}, {85, 50}, {170, 50}, {255, 50}},
         {{0, 50}, {85, 50}, {170, 50}, {255, 50}}, true},
        {"8-bit colours", Colours, {{10, 100}, {200, 100}}, {{20, 100}, {100, 100}}, {{30, 100}, {0, 100}}, false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const QString Path = Write(QString(Case.Name).replace(' ', '-') + ".bmp", Case.Spec);
        Form->OpenImage(Path);
        ASSERT_EQ(Form->FileName(), Path);
        const ShownMessage Box = Information();
        EXPECT_TRUE(Box.Text.startsWith("File name: " + QString(Case.Name).replace(' ', '-') + ".bmp\n\r"))
            << Box.Text.toStdString();
        EXPECT_EQ(Box.Kind, QMessageBox::Information);
        ASSERT_TRUE(Box.Histograms.has_value());
        ExpectCounts(Box.Histograms->Red, Case.Red, "red");
        ExpectCounts(Box.Histograms->Green, Case.Green, "green");
        ExpectCounts(Box.Histograms->Blue, Case.Blue, "blue");
        EXPECT_EQ(Box.Histograms->Grey(), Case.Grey);
    }
}

// The picture as it shows: a large file fitted into the window is counted
// in its 300 x 200 shown pixels, and a filter's result once it has run. A
// 1-bit picture, which no filter touches, gets no plot, held whole or shown
// in blends of its two colours; its box says what it said.
TEST_F(HistogramTest, ThePictureShownIsCountedAtTheMomentTheBoxOpens)
{
    OpenMap();
    const ShownMessage Fitted = Information();
    ASSERT_TRUE(Fitted.Histograms.has_value());
    std::uint64_t Pixels = 0;
    for (const std::uint32_t Count : Fitted.Histograms->Red)
        Pixels += Count;
    EXPECT_EQ(Pixels, 300u * 200u);
    EXPECT_EQ(*Fitted.Histograms, ColourHistograms(Form->View()->Shown()));

    Form->NDec->trigger();
    const ShownMessage Filtered = Information();
    ASSERT_TRUE(Filtered.Histograms.has_value());
    EXPECT_NE(*Filtered.Histograms, *Fitted.Histograms);
    EXPECT_EQ(*Filtered.Histograms, ColourHistograms(Form->View()->Shown()));

    for (const QSize Size : {QSize(40, 30), QSize(3000, 2000)}) {
        SCOPED_TRACE(Size.width());
        Form->OpenImage(Write(QString("mono%1.bmp").arg(Size.width()), Picture(Size.width(), Size.height(), 1)));
        ASSERT_TRUE(Form->MonoPicture());
        const ShownMessage Mono = Information();
        EXPECT_FALSE(Mono.Histograms.has_value());
        EXPECT_TRUE(Mono.Text.contains("Colors and bitdepth: monochrome, 1 bit")) << Mono.Text.toStdString();
    }
}

TEST(BarHeight, InProportionRoundedUpSoThatEveryLevelShows)
{
    const struct
    {
        std::uint32_t Count, Most;
        int Height, Bar;
    } Cases[] = {
        {0, 300, 48, 0},   {300, 300, 48, 48}, {200, 300, 48, 32}, {100, 300, 48, 16},
        {101, 300, 48, 17}, {1, 1000000, 48, 1}, {0xFFFFFFFFu, 0xFFFFFFFFu, 48, 48}, {7, 0, 48, 0},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(BarHeight(Case.Count, Case.Most, Case.Height), Case.Bar) << Case.Count << " of " << Case.Most;
}

// The information's text as a label shows it, its line ends as line breaks,
// without the number of the memory in use, which changes from one box to
// the next.
QString SteadyText(QString Text)
{
    Text.replace("\n\r", "\n");
    const QString Memory = "Total RAM Usage:";
    const qsizetype At = Text.indexOf(Memory);
    return At < 0 ? Text : Text.left(At + Memory.size());
}

// What the box showed, noted while it was open.
struct SeenInfoBox
{
    bool Seen = false;
    QString Title;
    QString Text;
    Qt::TextFormat Format = Qt::AutoText;
    QList<QDialogButtonBox::StandardButton> Buttons;
    std::vector<HistogramPlot::Strip> Strips;
    std::vector<QRect> Areas;
    QImage Plot;
    bool Closed = false; // by Esc
};

// The real box: its title, the text of the information as the hook gets it
// (its LF CR shown as line breaks), one OK button, and in its plot grabbed
// the bars of the known colours, in the strips' inks from each strip's foot,
// the paper above them; Esc closes it. A picture of greys has one grey strip.
TEST_F(HistogramTest, TheBoxShowsTheTextOverBarsWhereTheCountsPutThem)
{
    fixture::Bmp Greys = Picture(20, 10, 8);
    Greys.Palette = {qRgb(0, 0, 0), qRgb(85, 85, 85), qRgb(170, 170, 170), qRgb(255, 255, 255)};
    Greys.Pixel = [](int X, int) { return static_cast<std::uint32_t>(X % 4); };
    // The bars of each strip by level, 48 pixels for the largest count of
    // the plot: 300 pixels of level 0 in green and blue.
    using Bars = std::map<int, int>;
    const struct
    {
        const char* Name;
        fixture::Bmp Spec;
        std::vector<Bars> Strips;
    } Cases[] = {
        {"colours", KnownColours(), {{{0, 32}, {255, 32}}, {{0, 48}, {128, 16}}, {{0, 48}, {64, 16}}}},
        {"greys", Greys, {{{0, 48}, {85, 48}, {170, 48}, {255, 48}}}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Form->OpenImage(Write(QString(Case.Name) + ".bmp", Case.Spec));
        const QString Text = Information().Text;
        ASSERT_FALSE(Text.isEmpty());

        fixture::HangGuard Guard;
        Form->MessageBoxHook = nullptr;
        SeenInfoBox Seen;
        QTimer Poll;
        QObject::connect(&Poll, &QTimer::timeout, [&] {
            auto* Box = qobject_cast<TInfoBox*>(QApplication::activeModalWidget());
            if (!Box || Seen.Seen)
                return;
            Seen.Seen = true;
            Seen.Title = Box->windowTitle();
            Seen.Text = Box->Label1->text();
            Seen.Format = Box->Label1->textFormat();
            for (QAbstractButton* Button : Box->Buttons1->buttons())
                Seen.Buttons << Box->Buttons1->standardButton(Button);
            Seen.Strips = Box->Plot1->Strips();
            for (int I = 0; I < static_cast<int>(Seen.Strips.size()); ++I)
                Seen.Areas.push_back(Box->Plot1->StripArea(I));
            Seen.Plot = Box->Plot1->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QTest::keyClick(Box, Qt::Key_Escape);
            Seen.Closed = !Box->isVisible();
            if (!Seen.Closed)
                Box->reject(); // so that the test goes on, and fails
        });
        Poll.start(10);
        Form->NInfo->trigger();
        Poll.stop();

        ASSERT_TRUE(Seen.Seen);
        EXPECT_TRUE(Seen.Closed) << "Esc closes the box";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(Seen.Title, "Kavelin");
        EXPECT_EQ(SteadyText(Seen.Text), SteadyText(Text));
        EXPECT_FALSE(Seen.Text.contains('\r'));
        EXPECT_EQ(Seen.Format, Qt::PlainText);
        EXPECT_EQ(Seen.Buttons, QList<QDialogButtonBox::StandardButton>{QDialogButtonBox::Ok});
        ASSERT_EQ(Seen.Strips.size(), Case.Strips.size());
        if (Case.Strips.size() == 3) {
            EXPECT_GT(qRed(Seen.Strips[0].Ink.rgb()), qGreen(Seen.Strips[0].Ink.rgb()));
            EXPECT_GT(qGreen(Seen.Strips[1].Ink.rgb()), qRed(Seen.Strips[1].Ink.rgb()));
            EXPECT_GT(qBlue(Seen.Strips[2].Ink.rgb()), qGreen(Seen.Strips[2].Ink.rgb()));
        } else {
            const QRgb Ink = Seen.Strips[0].Ink.rgb();
            EXPECT_TRUE(qRed(Ink) == qGreen(Ink) && qGreen(Ink) == qBlue(Ink)) << std::hex << Ink;
        }
        for (std::size_t S = 0; S < Case.Strips.size(); ++S) {
            SCOPED_TRACE(S);
            const QRect Area = Seen.Areas[S];
            ASSERT_EQ(Area.width(), 256);
            ASSERT_TRUE(Seen.Plot.rect().contains(Area));
            const QRgb Ink = Seen.Strips[S].Ink.rgb();
            int Wrong = 0;
            for (int Level = 0; Level < 256; ++Level) {
                const auto It = Case.Strips[S].find(Level);
                const int Bar = It == Case.Strips[S].end() ? 0 : It->second;
                for (int Up = 0; Up < Area.height(); ++Up) {
                    const QRgb Want = Up < Bar ? Ink : HistogramPlot::Paper.rgb();
                    if (Seen.Plot.pixel(Area.left() + Level, Area.bottom() - Up) != Want && Wrong++ < 5)
                        ADD_FAILURE() << "level " << Level << ", " << Up << " above the foot";
                }
            }
            EXPECT_EQ(Wrong, 0);
        }
        Form->MessageBoxHook = [this](const ShownMessage& Box) {
            Messages.push_back(Box);
            return Box.Default;
        };
    }
}

} // namespace
