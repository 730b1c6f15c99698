// The status line along the bottom of the window, below the picture area:
// the picture's size, the zoom level, the file's place in its folder, and the
// file pixel under the pointer with its value as the file holds it, read from
// the file (a row at most for a pointer move, nothing while it stays on the
// pixel), so that it is exact whatever the view shows. I shows and hides it;
// Ctrl+Shift+C copies the pixel's text.

#include "folder/file_list.h"
#include "folder/paths.h"
#include "texts/texts.h"
#include "ui/guard.h"
#include "ui/image_view.h"
#include "ui/main_form.h"
#include "ui/qt_core.h"
#include "ui/status_line.h"
#include "viewer/kavelin_error.h"
#include "viewer/row_source.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>
#include <algorithm>

void TKavelin10_MainForm::CreateStatusLine()
{
    FStatusLine = new TStatusLine(this);
    // The pointer's moves without a button reach the view too.
    Image1->setMouseTracking(true);
    // The designed picture area, with the status line below it.
    resize(width(), height() + StatusLineHeight());
    PlaceChildren();
}

void TKavelin10_MainForm::CreateStatusItems()
{
    NCopyPixel = new QAction(PopupMenu1);
    NCopyPixel->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    connect(NCopyPixel, &QAction::triggered, this, [this] { Guarded(this, [this] { NCopyPixelClick(); }); });
    PopupMenu1->insertAction(NClose, NCopyPixel);

    NStatus = new QAction(NTools);
    NStatus->setCheckable(true);
    NStatus->setChecked(true);
    NStatus->setShortcut(QKeySequence(Qt::Key_I));
    // Beside always on top, the other option of the window itself.
    const QList<QAction*> Options = NTools->actions();
    const qsizetype After = Options.indexOf(NTop) + 1;
    NTools->insertAction(After < Options.size() ? Options[After] : nullptr, NStatus);
    // The settings set the check mark as the I key does.
    connect(NStatus, &QAction::toggled, this, [this] { Guarded(this, [this] { ShowStatusLine(); }); });

    // The menu takes the pointer off the picture while it is open: the
    // pixel it was opened over stays, for the copy, until it closes.
    connect(PopupMenu1, &QMenu::aboutToHide, this,
            [this] { QTimer::singleShot(0, this, [this] { Guarded(this, [this] { PointerAfterMenu(); }); }); });
}

int TKavelin10_MainForm::StatusLineHeight() const
{
    return FStatusLine && !FStatusLine->isHidden() ? FStatusLine->sizeHint().height() : 0;
}

QStringList TKavelin10_MainForm::StatusParts() const { return FStatusLine->Parts(); }

void TKavelin10_MainForm::PlaceChildren()
{
    const int Line = StatusLineHeight();
    const int Picture = std::max(0, height() - Line);
    Image1->setGeometry(0, 0, width(), Picture);
    FStatusLine->setGeometry(0, Picture, width(), Line);
}

void TKavelin10_MainForm::ShowStatusLine()
{
    FStatusLine->setVisible(NStatus->isChecked());
    PlaceChildren();
    FollowClient();
}

void TKavelin10_MainForm::UpdateStatusLine()
{
    if (!FStatusLine)
        return;
    // A file closed (every open closes the one before): the next one's
    // pixels are read anew, also where it has the same name.
    if (FFileName.isEmpty())
        FProbed.reset();
    QStringList Parts(TStatusLine::PartCount);
    if (!FFileName.isEmpty()) {
        Parts[TStatusLine::SizePart] = PictureSizeText(FGeometry.Width, FGeometry.Height);
        if (!Picture().isNull())
            Parts[TStatusLine::ZoomPart] = FromCore(ZoomText(FView, 3));
        Parts[TStatusLine::PlacePart] = PlaceText(FindName(FileList, NamePart(FFileName)), FileList.size());
    }
    if (FPointer)
        Parts[TStatusLine::PixelPart] = PixelTextAt(*FPointer);
    FStatusLine->SetParts(Parts);
}

void TKavelin10_MainForm::PointerMoved(QPoint At)
{
    FPointer = At;
    ShowPointerPixel();
}

void TKavelin10_MainForm::PointerLeft()
{
    if (QApplication::activePopupWidget())
        return; // onto the menu it opened: PointerAfterMenu
    FPointer.reset();
    ShowPointerPixel();
}

void TKavelin10_MainForm::PointerAfterMenu()
{
    const QPoint Local = Image1->mapFromGlobal(QCursor::pos());
    if (Image1->isVisible() && Image1->rect().contains(Local))
        PointerMoved((QPointF(Local) * devicePixelRatioF()).toPoint());
    else
        PointerLeft();
}

void TKavelin10_MainForm::ShowPointerPixel()
{
    FStatusLine->SetPart(TStatusLine::PixelPart, FPointer ? PixelTextAt(*FPointer) : QString());
}

QString TKavelin10_MainForm::PixelTextAt(QPoint At)
{
    // The view the display shows maps the point onto the file, as a
    // selection there would.
    if (FFileName.isEmpty() || Picture().isNull())
        return {};
    const std::optional<FilePixel> Turned = PixelUnder(FView, Shape(FViewTurn), ToSize(ClientPixels()), ToPoint(At));
    if (!Turned)
        return {};
    // The file's pixel, counted from its top left whatever the turn.
    const std::optional<FilePixel> Pixel = FilePixelOf({Turned->X, Turned->Y});
    if (!FProbed || FProbed->At != *Pixel)
        FProbed = ProbedPixel{*Pixel, ReadPixel(*Pixel)};
    const std::optional<PixelProbe>& Value = FProbed->Value;
    QString Text = FromCore(PixelText(*Pixel, Value ? PixelValueText(FGeometry, *Value) : std::string()));
    // The filters change the view, not the file.
    if (Value && !FTones.Empty())
        Text += QStringLiteral(" (") + sPixelFiltered + QLatin1Char(')');
    return Text;
}

std::optional<PixelProbe> TKavelin10_MainForm::ReadPixel(FilePixel At)
{
    // Only the file whose picture is shown tells its pixels: none of one
    // gone, no longer a picture or changed on disk since it was read.
    if (FStale != Stale::No)
        return std::nullopt;
    QElapsedTimer Took;
    Took.start();
    try {
        FileSource File(NativePath(FFileName));
        if (!SameStamp(File))
            return std::nullopt;
        CountingSource Source(File);
        const PixelProbe Value = ProbePixel(FGeometry, Source, At);
        FLastPixelRead = {static_cast<double>(Took.nsecsElapsed()) / 1e6, Source.Bytes};
        return Value;
    } catch (const KavelinError&) {
        return std::nullopt; // gone, or unreadable, since it was opened: the pointer moves on without a box
    }
}

void TKavelin10_MainForm::NCopyPixelClick()
{
    const QString Text = FPointer ? PixelTextAt(*FPointer) : QString();
    if (!Text.isEmpty())
        QGuiApplication::clipboard()->setText(Text);
}
