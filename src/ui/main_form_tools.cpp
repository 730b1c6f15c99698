// The commands that change the shown picture: the level stretch, autocontrast
// and the contrast steps; and the information windows.

#include "folder/paths.h"
#include "ui/about_form.h"
#include "ui/file_info.h"
#include "ui/image_view.h"
#include "ui/main_form.h"
#include "ui/memory.h"

#include <QAction>
#include <QApplication>

namespace {

// The busy cursor for a scope.
struct BusyCursor
{
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

bool TKavelin10_MainForm::FilterPicture(ToneChain::Step Filter)
{
    if (MonoPicture() || Picture().isNull())
        return false;
    {
        BusyCursor Busy;
        Image1->EditPicture([&](::Picture& Shown) { return FTones.Run(Filter, Shown); });
    }
    Image1->repaint();
    SetCaption();
    return true;
}

void TKavelin10_MainForm::AutoLevels() { FilterPicture(ToneChain::Step::Levels); }

void TKavelin10_MainForm::RunAutocontrast()
{
    if (!NDoAuto->isChecked())
        return;
    Image1->repaint(); // the new picture shows before it is stretched
    AutoLevels();
}

void TKavelin10_MainForm::NAutoClick()
{
    if (!FBusy)
        AutoLevels();
}

void TKavelin10_MainForm::NDoAutoClick()
{
    // The option changed already; a picture that is not true colour keeps
    // its pixels until the next load.
    if (!HasPixelFormat(QImage::Format_BGR888) && !HasPixelFormat(QImage::Format_ARGB32))
        return;
    if (NDoAuto->isChecked())
        NAuto->trigger();
    else
        NRefresh->trigger(); // the reload drops every filter
}

void TKavelin10_MainForm::NLightClick()
{
    if (!FBusy)
        FilterPicture(ToneChain::Step::Increase);
}

void TKavelin10_MainForm::NDecClick()
{
    if (!FBusy)
        FilterPicture(ToneChain::Step::Decrease);
}

void TKavelin10_MainForm::NInfoClick()
{
    if (FBusy || FFileName.isEmpty())
        return;
    // Of the file as it was read: one changed on disk since is said to be so.
    StillTheShownFile();
    FileInfoValues Values;
    Values.FilePath = FFileName;
    Values.FileSize = FStamp ? static_cast<qint64>(FStamp->Size) : FileSizeOf(FFileName);
    Values.Width = FInfoHeader.biWidth;
    Values.Height = FInfoHeader.biHeight;
    Values.BitCount = FInfoHeader.biBitCount;
    Values.ClrUsed = FInfoHeader.biClrUsed;
    Values.HeaderKind = FromCore(HeaderKindText(FGeometry.Layout));
    Values.Compression = FromCore(CompressionText(FGeometry.Layout));
    if (FGeometry.Family() == PixelFamily::Direct)
        Values.Channels = FromCore(ChannelText(FGeometry.Layout, FGeometry.BitCount));
    Values.Alpha = KeepsAlpha(FGeometry.Layout, FGeometry.BitCount);
    Values.MissingRows = FMissingRows;
    Values.FragmentShown = FFragmentShown;
    Values.Shown = FFragment;
    // The view's parameters are those of the picture as turned (as
    // kavelin-render --turn takes them); the area it shows, the file's.
    const ImageGeometry Geometry = Shape(FViewTurn);
    if (FExploring && FileRectOf(FView, Geometry) != WholeImage(Geometry)) {
        Values.ViewText = QString::fromStdString(ViewParameters(FView, Geometry));
        Values.ViewArea = UprightRect(FViewTurn, FGeometry.Width, FGeometry.Height, FileRectOf(FView, Geometry));
    }
    Values.Turned = FViewTurn;
    Values.Zoom = FromCore(ZoomText(FView, 3));
    Values.LoadTicks = LoadTicks;
    Values.MonoHeld = !FMonoHeld.IsNull();
    Values.DisplayFormat = Picture().format();
    Values.DisplayWidth = Picture().width();
    Values.DisplayHeight = Picture().height();
    Values.MemoryReport = MemoryReportAvailable();
    Values.MemoryUsage = Values.MemoryReport ? ProcessMemoryUsage() : 0;
    MessageBoxContent Box{FileInfoText(Values), QMessageBox::Information};
    // The levels of the picture as it shows now, counted by the level
    // stretch's own walk; a 1-bit picture, which no filter touches, gets no
    // plot.
    if (!MonoPicture())
        Box.Histograms = ColourHistograms(Image1->Shown());
    ShowBox(Box);
}

void TKavelin10_MainForm::NRamClick()
{
    // Switching the option on trims at once; off does nothing more.
    if (NRam->isChecked())
        TrimWorkingSet();
}

void TKavelin10_MainForm::NAboutClick()
{
    TAboutForm About(this);
    RunModal([&] { return About.exec(); });
}
