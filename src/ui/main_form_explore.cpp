// Exploring the shown picture: zoom with the wheel or a pinch, move it with
// the middle button or two fingers, fit it or show it at 1:1. Every view is
// read from the file (a 1-bit picture held whole from memory): a move reads
// only the strips it brings in, anything else the whole view, while the
// picture shown so far stays in place, scaled to where the next one will be.

#include "explore/explore.h"
#include "folder/paths.h"
#include "texts/texts.h"
#include "ui/image_view.h"
#include "ui/main_form.h"
#include "ui/memory.h"
#include "viewer/row_source.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// Reads of a view that end within this time show no percentage.
constexpr int QuietMilliseconds = 500;

} // namespace

// Told by a view's read once per frame: lets the window live, so that a newer
// wheel or drag arrives and stops the read. A read that takes longer than a
// frame shows the picture so far where the next view will be (Preview, when
// given; not while its rows say that it ends within the next frame), and,
// once it takes long, the percentage over it.
class TKavelin10_MainForm::ViewProgress final : public LoadProgress
{
public:
    explicit ViewProgress(TKavelin10_MainForm& Form, std::optional<DisplayMapping> Preview = {}, Size Next = {})
        : LoadProgress(Form.Frame), FForm(Form), FPreview(Preview), FNext(Next)
    {
        FSince.start();
    }
    ~ViewProgress() override { FForm.Image1->SetOverlayText({}); }

    bool RowDone(std::int64_t Y, std::int64_t Height, bool Percent) override
    {
        const int Done = PercentAfterRow(Y, Height);
        if (FPreview && PreviewNow(std::chrono::nanoseconds(FSince.nsecsElapsed()), Done, FForm.Frame))
            FForm.Image1->SetPreview(*std::exchange(FPreview, std::nullopt), FNext);
        if (Percent && FSince.hasExpired(QuietMilliseconds))
            FForm.Image1->SetOverlayText(QString::number(Done) + QLatin1Char('%'));
        QCoreApplication::processEvents();
        return !FForm.FStopLoad;
    }

private:
    TKavelin10_MainForm& FForm;
    std::optional<DisplayMapping> FPreview;
    Size FNext;
    QElapsedTimer FSince;
};

void TKavelin10_MainForm::SetCaption()
{
    if (FFileName.isEmpty()) {
        setWindowTitle(QStringLiteral("Kavelin"));
        UpdateStatusLine();
        return;
    }
    const ImageGeometry G = Shape(FViewTurn);
    const bool Part = FFragmentShown || (FExploring && FileRectOf(FView, G) != WholeImage(G));
    // The mark of a filtered picture replaces that of a part.
    const QString Mark = !FTones.Empty() ? QStringLiteral("*") : Part ? QStringLiteral("+") : QString();
    QString Caption = QStringLiteral("Kavelin - [%1%2]").arg(ShownPath(NamePart(FFileName)), Mark);
    // A file that ends early says so, however it is shown.
    if (FMissingRows > 0)
        Caption += QStringLiteral(" (") + FormatText(sRowsMissing, QString::number(FMissingRows)) + QLatin1Char(')');
    // So does a picture whose file a reload found gone or no longer a picture.
    if (FStale != Stale::No)
        Caption += QStringLiteral(" (") + (FStale == Stale::Gone ? sGoneMark : sNoPictureMark) + QLatin1Char(')');
    setWindowTitle(Caption);
    UpdateStatusLine();
}

void TKavelin10_MainForm::ShowLoaded(const Fragment& Part, const ::Picture& Held, bool Enlarge)
{
    const ImageGeometry& G = FGeometry;
    FView = FTarget = TurnedPartView({G, Part, ToSize(ClientPixels()), Enlarge}, FTurn, NAnti->isChecked());
    FViewTurn = FTurn;
    FExploring = false;
    FTones.Clear();
    FMonoHeld = Held;
    // A 1-bit picture held whole is held upright: turned, it shows the
    // view's display of it.
    if (!Held.IsNull() && !FTurn.Upright())
        Image1->SetPicture(TurnedMonoView(Held, FView, FTurn));
    FSpare = {};
}

bool TKavelin10_MainForm::ShowsWholeFitted() const
{
    // The whole picture, not enlarged: fitted, or at 1:1 where it fits.
    const ImageGeometry G = Shape(FTurn);
    return FileRectOf(FTarget, G) == WholeImage(G) && FTarget.Scale() <= 1;
}

::View TKavelin10_MainForm::SameAreaView(bool Smooth) const
{
    const ImageGeometry G = Shape(FTurn);
    const Size Client = ToSize(ClientPixels());
    return ShowsWholeFitted() ? PartView(G, WholeImage(G), Client, Smooth) : ResizeView(FTarget, G, Client, Smooth);
}

bool TKavelin10_MainForm::MayChangeView() const
{
    // A view replaces only a view being read: an open, a reload or a
    // selection's load goes on (the shown picture is about to go), and a
    // selection being dragged keeps the picture it is drawn over.
    return !FFileName.isEmpty() && !Picture().isNull() && (!FBusy || FOnlyViews) && !FDrag.Selecting();
}

void TKavelin10_MainForm::ZoomAt(QPoint At, double Factor)
{
    if (!MayChangeView()) {
        // Notches that come while a picture is loaded zoom it once it is
        // there.
        if (FBusy && !FOnlyViews && !FDrag.Selecting())
            FPendingZoom = PendingZoom{At, FPendingZoom ? FPendingZoom->Factor * Factor : Factor};
        return;
    }
    const ImageGeometry G = Shape(FTurn);
    // The view asked for last is where the picture is drawn, or its preview
    // while it is read.
    RequestView(ZoomView(FTarget, G, ToSize(ClientPixels()), ToPoint(At), Factor, NAnti->isChecked() && G.BitCount != 1));
    ShowZoomLevel();
}

void TKavelin10_MainForm::ShowZoomLevel()
{
    Image1->ShowNote(FromCore(ZoomText(FTarget, 2)), 1500);
}

void TKavelin10_MainForm::NAntiClick()
{
    // The option changed already. The view shown is read again with the new
    // method, its area and scale as they are; a fragment too.
    if (FFileName.isEmpty() || MonoPicture())
        return;
    if (FFragmentShown) {
        if (!FBusy)
            ZoomToSelection(FFileName, FFragment, FFragmentEnlarged);
        return;
    }
    if (MayChangeView())
        RequestView(SameAreaView(NAnti->isChecked()));
}

void TKavelin10_MainForm::PanBy(int Dx, int Dy)
{
    if (!MayChangeView())
        return;
    const ImageGeometry G = Shape(FTurn);
    const bool Smooth = NAnti->isChecked() && G.BitCount != 1;
    RequestView(PanView(MovableView(FTarget, G, ToSize(ClientPixels()), Smooth), G, Dx, Dy));
}

void TKavelin10_MainForm::NFitClick()
{
    if (!MayChangeView())
        return;
    const ImageGeometry G = Shape(FTurn);
    RequestView(PartView(G, WholeImage(G), ToSize(ClientPixels()), NAnti->isChecked() && G.BitCount != 1));
    ShowZoomLevel();
}

void TKavelin10_MainForm::NActualClick()
{
    if (!MayChangeView())
        return;
    RequestView(OneToOneView(FTarget, Shape(FTurn), ToSize(ClientPixels())));
    ShowZoomLevel();
}

void TKavelin10_MainForm::RequestView(const ::View& Next, bool Turned)
{
    if (Next == FTarget && !Turned)
        return;
    FTarget = Next;
    FExploring = true;
    UpdateOverview(); // the view's rectangle where the view will be
    Request(
        [this] {
            ShowTarget();
            ShowOverview();
        },
        true);
}

void TKavelin10_MainForm::ShowTarget()
{
    if (FFileName.isEmpty() || (FTarget == FView && FTurn == FViewTurn))
        return;
    QElapsedTimer Took;
    Took.start();
    const ::View Next = FTarget;
    const Orientation Turn = FTurn;
    const ImageGeometry& G = FGeometry;
    const ImageGeometry Turned = Shape(Turn);
    const Size Client = ToSize(ClientPixels());
    const bool Fitted = Next == PartView(Turned, WholeImage(Turned), Client, Next.Smooth());
    // A view of another turn shares no pixels with the one shown: it is read
    // whole, the picture shown waiting as it is.
    const bool SameTurn = Turn == FViewTurn;
    const ::View From = SameTurn ? FView : ::View();
    const std::vector<ClientRect> Strips = ExposedStrips(From, Next);
    const bool Whole = !LatticeMove(From, Next) ||
                       (Strips.size() == 1 && Strips[0] == ClientRect{0, 0, Next.Display.Width, Next.Display.Height});
    const std::optional<DisplayMapping> Preview =
        SameTurn ? std::optional<DisplayMapping>(MapBetween(FView, Next)) : std::nullopt;
    if (NRam->isChecked() && Whole)
        TrimWorkingSet();
    LoadResult Result = LoadResult::Done;
    std::uint64_t Bytes = 0;
    if (!FMonoHeld.IsNull()) {
        // From memory: the picture itself when fitted, as it was loaded.
        Image1->SetPicture(Fitted && Turn.Upright() ? FMonoHeld : TurnedMonoView(FMonoHeld, Next, Turn));
    } else {
        // Only the file that was opened is read: a view of one changed on
        // disk since shows nothing new (the window says so, once).
        std::optional<FileSource> Opened;
        if (StillTheShownFile())
            Opened.emplace(NativePath(FFileName));
        if (!Opened || !SameStamp(*Opened)) {
            StillTheShownFile();
            FTarget = FView;
            FTurn = FViewTurn;
            Image1->SetPicture(Image1->Shown());
            return;
        }
        FileSource& File = *Opened;
        CountingSource Source(File);
        if (G.BitCount == 1) {
            // Read again: the file pixels the view covers, in grey levels
            // where it shrinks them.
            ViewProgress Rows(*this, Preview, Next.Display);
            ::Picture Display;
            Result = LoadTurnedView(G, Turn, Next, Source, Display, Rows);
            if (Result == LoadResult::Done)
                Image1->SetPicture(std::move(Display));
        } else if (Whole) {
            // Read into a new picture while the one shown waits where the
            // next view will be.
            ViewProgress Rows(*this, Preview, Next.Display);
            ::Picture Display;
            Result = UpdateView(G, From, Next, Display, FTones, Source, Rows, Turn, std::move(FSpare));
            if (Result == LoadResult::Done) {
                // The picture it replaces gives its memory to the next view.
                ::Picture Was = Image1->Shown();
                Image1->SetPicture(std::move(Display));
                FSpare = std::move(Was);
            }
        } else {
            // A move: the pixels kept are moved in place, the strips read.
            ViewProgress Rows(*this);
            Result = Image1->EditPicture([&](::Picture& Display) {
                return UpdateView(G, FView, Next, Display, FTones, Source, Rows, Turn);
            });
        }
        Bytes = Source.Bytes;
    }
    const double Read = static_cast<double>(Took.nsecsElapsed()) / 1e6;
    if (Result != LoadResult::Done) {
        // Stopped by a newer request. A newer view takes over the preview;
        // anything else finds the picture and the view as they were.
        if (!FOnlyViews) {
            FTarget = FView;
            FTurn = FViewTurn;
            Image1->SetPicture(Image1->Shown());
        }
        return;
    }
    FView = Next;
    FViewTurn = Turn;
    FFragmentShown = false;
    SetCaption();
    Image1->repaint();
    FLastViewStep = {static_cast<double>(Took.nsecsElapsed()) / 1e6, Bytes, Whole, Read};
    LoadTicks = static_cast<std::uint32_t>(Took.elapsed());
}
