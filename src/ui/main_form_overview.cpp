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
    const ImageGeometry& G = FGeometry;
    return NOverview->isChecked() && !FFileName.isEmpty() && !Picture().isNull() &&
           FileRectOf(FTarget, G) != WholeImage(G);
}

void TKavelin10_MainForm::UpdateOverview()
{
    const bool Shown = OverviewWanted() && !FOverview->Shown().IsNull();
    if (Shown)
        FOverview->SetMark(OverviewMark(FOverviewView, FGeometry, FileRectOf(FTarget, FGeometry)));
    FOverview->setVisible(Shown);
}

void TKavelin10_MainForm::ShowOverview()
{
    // Not while another request waits: that stops any read at once.
    if (OverviewWanted() && FOverview->Shown().IsNull() && !FOverviewFailed && !FStopLoad)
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
    const Size Bounds = OverviewBounds(ToSize(ClientPixels()));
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
    FOverview->SetPicture(std::move(Read));
    FLastOverviewRead = {static_cast<double>(Took.nsecsElapsed()) / 1e6, Bytes, true};
    emit OverviewLoaded();
}

void TKavelin10_MainForm::DropOverview()
{
    FOverview->hide();
    FOverview->SetPicture({});
    FOverviewFailed = false;
}

void TKavelin10_MainForm::OverviewMoveTo(QPoint Pixel)
{
    if (!MayChangeView() || FOverview->Shown().IsNull())
        return;
    const ImageGeometry& G = FGeometry;
    const bool Smooth = NAnti->isChecked() && G.BitCount != 1;
    const ::View Movable = MovableView(FTarget, G, ToSize(ClientPixels()), Smooth);
    RequestView(CentredOn(Movable, G, OverviewPoint(FOverviewView, ToPoint(Pixel))));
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
