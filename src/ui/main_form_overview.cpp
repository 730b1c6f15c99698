// The overview: while the view shows part of the picture (a zoom, a move, 1:1
// of a large picture, a fragment), a small copy of the whole picture over the
// picture area's bottom-right corner, with the view's rectangle drawn on it;
// a press or a drag in it moves the view there, at the same scale, as a move
// of the view. It is read by the loaders once per file, as a fitted view of
// its size is read, when it is first needed: after that view shows, so that
// it never holds up a picture. Another file or a reload drops it.

#include "explore/overview.h"
#include "folder/paths.h"
#include "ui/guard.h"
#include "ui/image_view.h"
#include "ui/main_form.h"
#include "ui/overview.h"
#include "viewer/kavelin_error.h"
#include "viewer/row_source.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <utility>

void TKavelin10_MainForm::CreateOverview()
{
    FOverview = new OverviewPanel(Image1);
    connect(FOverview, &OverviewPanel::MoveTo, this,
            [this](QPoint Pixel) { Guarded(this, [&] { OverviewMoveTo(Pixel); }); });
}

bool TKavelin10_MainForm::OverviewWanted() const
{
    const ImageGeometry G = Shape(FTurn);
    return NOverview->isChecked() && !FFileName.isEmpty() && !Picture().isNull() &&
           FileRectOf(FTarget, G) != WholeImage(G);
}

void TKavelin10_MainForm::UpdateOverview()
{
    const bool Shown = OverviewWanted() && !FOverviewUpright.IsNull();
    if (Shown) {
        // The overview is kept as it was read, upright, and shown turned as
        // the view asked for is: the file pixels the view shows marked on
        // it, their rectangle turned with it.
        const ImageGeometry& G = FGeometry;
        const Size Small = FOverviewUpright.Size();
        if (!(FOverviewTurn == FTurn)) {
            FOverview->SetPicture(TurnPicture(FOverviewUpright, FTurn));
            FOverviewTurn = FTurn;
        }
        const Fragment Part = UprightRect(FTurn, G.Width, G.Height, FileRectOf(FTarget, Shape(FTurn)));
        const ClientRect Mark = OverviewMark(FOverviewView, G, Part);
        const Fragment Turned = TurnedRect(FTurn, Small.Width, Small.Height, {Mark.Left, Mark.Top, Mark.Right, Mark.Bottom});
        FOverview->SetMark({static_cast<int>(Turned.Left), static_cast<int>(Turned.Top), static_cast<int>(Turned.Right),
                            static_cast<int>(Turned.Bottom)});
    }
    FOverview->setVisible(Shown);
}

void TKavelin10_MainForm::ShowOverview()
{
    // Not while another request waits: that stops any read at once.
    if (OverviewWanted() && FOverviewUpright.IsNull() && !FOverviewFailed && !FStopLoad)
        ReadOverview();
    UpdateOverview();
}

void TKavelin10_MainForm::ReadOverview()
{
    // Lets the window live once a frame; a newer request stops the read,
    // which the view that request shows reads again.
    class Rows final : public LoadProgress
    {
    public:
        explicit Rows(TKavelin10_MainForm& Form) : LoadProgress(Form.Frame), FForm(Form) {}
        bool RowDone(std::int64_t, std::int64_t, bool) override
        {
            QCoreApplication::processEvents();
            return !FForm.FStopLoad;
        }

    private:
        TKavelin10_MainForm& FForm;
    };
    QElapsedTimer Took;
    Took.start();
    const ImageGeometry& G = FGeometry;
    // Read upright, once: a turn turns it. Its bounds are those of the
    // turn asked for now, as the upright picture meets them.
    const Size Bounds = TurnedSize(FTurn, OverviewBounds(ToSize(ClientPixels())));
    ::Picture Read;
    std::uint64_t Bytes = 0;
    try {
        // Only the file that was opened: of one changed on disk since, no
        // overview (its views say so).
        FileSource File(NativePath(FFileName));
        if (!SameStamp(File))
            return;
        CountingSource Source(File);
        Rows Progress(*this);
        if (LoadOverview(G, Bounds, Source, Read, Progress) != LoadResult::Done)
            return;
        Bytes = Source.Bytes;
    } catch (const KavelinError&) {
        // The overview is an aid: without it the view is as it was.
        FOverviewFailed = true;
        return;
    }
    FOverviewView = OverviewView(G, Bounds);
    FOverviewUpright = std::move(Read);
    FOverview->SetPicture(TurnPicture(FOverviewUpright, FTurn));
    FOverviewTurn = FTurn;
    FLastOverviewRead = {static_cast<double>(Took.nsecsElapsed()) / 1e6, Bytes, true};
    emit OverviewLoaded();
}

void TKavelin10_MainForm::DropOverview()
{
    FOverview->hide();
    FOverview->SetPicture({});
    FOverviewUpright = ::Picture();
    FOverviewFailed = false;
}

void TKavelin10_MainForm::OverviewMoveTo(QPoint Pixel)
{
    if (!MayChangeView() || FOverviewUpright.IsNull())
        return;
    const ImageGeometry G = Shape(FTurn);
    const bool Smooth = NAnti->isChecked() && G.BitCount != 1;
    const ::View Movable = MovableView(FTarget, G, ToSize(ClientPixels()), Smooth);
    if (FTurn.Upright()) {
        RequestView(CentredOn(Movable, G, OverviewPoint(FOverviewView, ToPoint(Pixel))));
        return;
    }
    // The overview pixel as the upright overview has it, the file pixel it
    // stands for, and the middle of that pixel in the picture as turned.
    const Size Small = FOverviewUpright.Size();
    const PixelPosition Upright = UprightPixel(FTurn, Small.Width, Small.Height, {Pixel.x(), Pixel.y()});
    const FilePoint Point = OverviewPoint(FOverviewView, {static_cast<int>(Upright.X), static_cast<int>(Upright.Y)});
    const std::int64_t W = FGeometry.Width, H = FGeometry.Height;
    const PixelPosition There =
        TurnedPixel(FTurn, W, H, {static_cast<std::int64_t>(Point.X >> 16), H - 1 - static_cast<std::int64_t>(Point.Y >> 16)});
    constexpr std::uint64_t One = std::uint64_t{1} << 16;
    const FilePoint Middle{static_cast<std::uint64_t>(There.X) * One + One / 2,
                           static_cast<std::uint64_t>(G.Height - 1 - There.Y) * One + One / 2};
    RequestView(CentredOn(Movable, G, Middle));
}

void TKavelin10_MainForm::NOverviewClick()
{
    // The check mark changed already. While a request runs, the overview
    // follows it (read, where need be, after the view it shows).
    if (FBusy)
        UpdateOverview();
    else
        Request([this] { ShowOverview(); }, true);
}
