#include "ui/main_form.h"

#include "explore/explore.h"
#include "folder/file_list.h"
#include "folder/paths.h"
#include "texts/texts.h"
#include "ui/device_pointer.h"
#include "ui/file_info.h"
#include "ui/guard.h"
#include "ui/image_view.h"
#include "ui/info_box.h"
#include "ui/memory.h"
#include "ui/start_steps.h"
#include "ui/window_place.h"
#include "viewer/kavelin_error.h"
#include "viewer/row_source.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <utility>

std::uint32_t LoadTicks = 0;
QStringList FileList;

namespace {

// A 32-bit millisecond counter that wraps around, as load times are kept.
std::uint32_t TickCount()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

const QColor WindowGrey(128, 128, 128);
const QColor ProgressSilver(192, 192, 192);
const QRect ProgressRect(QPoint(3, 3), QPoint(99, 14)); // left 3, top 3, right 100, bottom 15, exclusive

template <class F> struct ScopeExit
{
    F Action;
    ~ScopeExit() { Action(); }
};
template <class F> ScopeExit(F) -> ScopeExit<F>;

} // namespace

// Told by the loader once per frame: keeps the percentage, lets the window
// live, and stops the load when a request is waiting.
class TKavelin10_MainForm::Progress final : public LoadProgress
{
public:
    explicit Progress(TKavelin10_MainForm& Form)
        : LoadProgress(Form.Frame), FForm(Form)
    {
    }

    bool RowDone(std::int64_t Y, std::int64_t Height, bool Percent) override
    {
        if (Percent) {
            FForm.FProgressPercent = PercentAfterRow(Y, Height);
            FForm.update(ProgressRect);
        }
        emit FForm.RowLoaded(Y, Height);
        QCoreApplication::processEvents();
        return !FForm.FStopLoad;
    }

private:
    TKavelin10_MainForm& FForm;
};

// The pictures of the menu and the program live in a static library; their
// resources are registered here.
static void InitResources() { Q_INIT_RESOURCE(kavelin); }

TKavelin10_MainForm::TKavelin10_MainForm(QStringList Params, QWidget* Parent)
    : QWidget(Parent), KeyCodes(NativeKeyCodesOf(QGuiApplication::platformName())), FParams(std::move(Params))
{
    InitResources();
    setWindowTitle(QStringLiteral("Kavelin"));
    resize(336, 265);
    setMinimumSize(144, 144);
    QPalette Colours = palette();
    Colours.setColor(QPalette::Window, WindowGrey);
    setPalette(Colours);
    setAutoFillBackground(true);
    QFont Font(QStringLiteral("Tahoma"));
    Font.setPixelSize(11);
    setFont(Font);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);

    Image1 = new ImageView(this);
    Image1->setGeometry(rect());
    Image1->installEventFilter(this);
    CreateStatusLine();
    CreateOverview();
    CreateMenu();
    FormCreate();
}

TKavelin10_MainForm::~TKavelin10_MainForm() = default;

const QImage& TKavelin10_MainForm::Picture() const { return Image1->Picture(); }

bool TKavelin10_MainForm::HasPixelFormat(QImage::Format Format) const
{
    return !Picture().isNull() && Picture().format() == Format;
}

bool TKavelin10_MainForm::MonoPicture() const
{
    // A 1-bit picture too large to hold whole is shown in grey levels.
    return !Picture().isNull() && FInfoHeader.biBitCount == 1;
}

QSize TKavelin10_MainForm::ClientPixels() const
{
    const qreal Ratio = devicePixelRatioF();
    const int PictureHeight = std::max(0, height() - StatusLineHeight());
    return {static_cast<int>(std::lround(width() * Ratio)), static_cast<int>(std::lround(PictureHeight * Ratio))};
}

int TKavelin10_MainForm::ShowMessageBox(const QString& Message, QMessageBox::Icon Kind)
{
    return ShowBox({Message, Kind});
}

bool TKavelin10_MainForm::AskYesNo(const QString& Question)
{
    return ShowBox({Question, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No}) ==
           QMessageBox::Yes;
}

QMessageBox::StandardButton TKavelin10_MainForm::ShowBox(const MessageBoxContent& Content)
{
    ShowWindowIcon(); // a box of the first activation's open has the window's icon beside it
    if (MessageBoxHook)
        return MessageBoxHook(Content);
    QString Text = Content.Text;
    Text.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    if (Content.Histograms) {
        // The file information, with the plot of the picture's levels.
        TInfoBox Box(this, Text, *Content.Histograms);
        RunModal([&] { return Box.exec(); });
        return QMessageBox::Ok;
    }
    const std::unique_ptr<QMessageBox> Box = NewMessageBox(this, Content.Kind, Text);
    Box->setStandardButtons(Content.Buttons);
    Box->setDefaultButton(Content.Default);
    if (Content.Kind == QMessageBox::Critical)
        QApplication::beep();
    RunModal([&] { return Box->exec(); });
    // Esc and the box's close button press its No (or its one) button.
    return Box->standardButton(Box->clickedButton());
}

void TKavelin10_MainForm::Request(std::function<void()> Body, bool View)
{
    if (FBusy) {
        // One request at a time: the running one stops at its next row, then
        // the last one that arrived runs.
        FPending = std::move(Body);
        FStopLoad = true;
        FOnlyViews = FOnlyViews && View;
        return;
    }
    FBusy = true;
    FOnlyViews = View;
    Guarded(this, Body);
    while (FPending && !FCloseRequested) {
        FStopLoad = false;
        Guarded(this, std::exchange(FPending, nullptr));
    }
    FPending = nullptr;
    FStopLoad = false;
    FOnlyViews = false;
    FBusy = false;
    if (FCloseRequested) {
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    // What the wheel and the window asked for while a picture was loaded
    // applies to the picture loaded.
    if (std::exchange(FFollowClient, false))
        Guarded(this, [this] { FollowClient(); });
    if (const std::optional<PendingZoom> Zoom = std::exchange(FPendingZoom, std::nullopt))
        Guarded(this, [&] { ZoomAt(Zoom->At, Zoom->Factor); });
}

void TKavelin10_MainForm::OpenImage(const QString& FileName)
{
    Request([this, FileName] { DoOpenImage(FileName); });
}

void TKavelin10_MainForm::BringToFront()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    QCoreApplication::processEvents();
}

void TKavelin10_MainForm::DoOpenImage(const QString& FileName)
{
    BringToFront();
    if (FileMissing(FileName)) {
        const QString Name = ShownPath(NamePart(FileName));
        const QString Problem = NameUnreadable(FileName) ? FormatText(sFileNameUnreadable, ShownPath(FileName))
                                : IsDirectory(FileName)  ? FormatText(sIsFolder, Name)
                                                         : FormatText(sFileNotFound, Name);
        ShowMessageBox(Problem, QMessageBox::Critical);
        return;
    }
    if (!ReadHeader(FileName))
        return;
    OpenCheckedImage(FileName);
}

void TKavelin10_MainForm::OpenCheckedImage(const QString& FileName, bool KeepTurn)
{
    // The turn is for the file in view: an open shows a file upright, a
    // reload of the shown one (changed on disk) keeps it.
    if (!KeepTurn)
        FTurn = FViewTurn = Orientation();
    CloseImage();
    FOpening = FileName;
    const bool Loaded = [&] {
        ScopeExit Opened{[this] { FOpening.clear(); }};
        return LoadImage(FileName);
    }();
    if (Loaded) {
        StartSteps::Note("loaded");
        FileList = ListBmpFiles(FolderPart(FileName));
        FFileName = FileName;
        SetCaption();
        emit ImageOpened(FileName);
        QCoreApplication::processEvents();
        RunAutocontrast();
    }
    UpdateMenus();
}

bool TKavelin10_MainForm::ReadHeader(const QString& FileName, QString* Refusal)
{
    FileSource Source(NativePath(FileName));
    const HeaderCheck Check = CheckHeader(Source);
    if (Check.Refusal != HeaderRefusal::None) {
        const QString Why = FromCore(RefusalMessage(Check, ShownPath(NamePart(FileName)).toStdString()));
        if (Refusal)
            *Refusal = Why;
        else
            ShowMessageBox(Why, QMessageBox::Critical);
        return false;
    }
    FFileHeader = Check.File;
    FInfoHeader = Check.Info;
    FGeometry = GeometryOf(Check);
    FStamp = Source.Stamp();
    FChangedSaid = false;
    return true;
}

bool TKavelin10_MainForm::StillTheShownFile(bool Say)
{
    try {
        const FileSource Now(NativePath(FFileName));
        if (SameStamp(Now))
            return true;
    } catch (const KavelinError&) {
        // Gone, or no longer a regular file: not the file shown either.
    }
    if (Say && !std::exchange(FChangedSaid, true))
        ShowMessageBox(FormatText(sFileChangedOnDisk, ShownPath(NamePart(FFileName))), QMessageBox::Warning);
    return false;
}

void TKavelin10_MainForm::CloseImage()
{
    FDrag.Cancel();
    Image1->SetSelection({});
    Image1->SetPicture({});
    setWindowTitle(QStringLiteral("Kavelin"));
    FFileName.clear();
    FFragmentShown = false;
    FileList.clear();
    FView = FTarget = ::View();
    FViewTurn = FTurn;
    FExploring = false;
    FTones.Clear();
    FMonoHeld = ::Picture();
    FMissingRows = 0;
    FStale = Stale::No;
    UpdateStatusLine();
    DropOverview();
}

void TKavelin10_MainForm::NOpenClick()
{
    Request([this] {
        const QString Path = RunModal([this] {
            if (OpenDialogHook)
                return OpenDialogHook();
            QCoreApplication::processEvents();
            QFileDialog Dialog(this);
            Dialog.setFileMode(QFileDialog::ExistingFile);
            if (!FInitialDir.isEmpty())
                Dialog.setDirectory(FInitialDir);
            Dialog.setNameFilter(DialogFilter(sOpenFilter));
            Dialog.setDefaultSuffix(QStringLiteral("bmp"));
            Dialog.setOption(QFileDialog::ReadOnly);
            return Dialog.exec() == QDialog::Accepted && !Dialog.selectedUrls().isEmpty()
                       ? PathOfUrl(Dialog.selectedUrls().first())
                       : QString();
        });
        if (!Path.isEmpty())
            DoOpenImage(Path);
    });
}

void TKavelin10_MainForm::NCloseClick()
{
    Request([this] {
        CloseImage();
        UpdateMenus();
    });
}

void TKavelin10_MainForm::OpenHandedOver(const QStringList& Pieces)
{
    Request([this, Pieces] {
        BringToFront();
        // Opened one after the other; the last one that loads stays.
        for (const QString& Piece : Pieces) {
            if (Piece.isEmpty())
                continue;
            const QString Target = FileOrFirstBmp(AbsolutePath(Piece));
            if (!Target.isEmpty())
                DoOpenImage(Target);
        }
    });
}

// A step goes from the shown file or, while a file is being opened, from that
// one, so that stepping during a long load moves on from the file loading.
void TKavelin10_MainForm::StepTo(Step Direction)
{
    const QString Current = FFileName.isEmpty() ? FOpening : FFileName;
    if (Current.isEmpty())
        return;
    const QStringList List = FFileName.isEmpty() ? ListBmpFiles(FolderPart(Current)) : FileList;
    const int Target = StepTarget(Direction, FindName(List, NamePart(Current)), List.size());
    if (Target >= 0)
        OpenImage(AddBackslash(FolderPart(Current)) + List[Target]);
}

void TKavelin10_MainForm::NextImage() { StepTo(Step::Next); }
void TKavelin10_MainForm::PrevImage() { StepTo(Step::Previous); }
void TKavelin10_MainForm::FirstImage() { StepTo(Step::First); }
void TKavelin10_MainForm::LastImage() { StepTo(Step::Last); }

void TKavelin10_MainForm::NFolderClick()
{
    Request([this] {
        const QString Folder = RunModal([this] {
            if (FolderDialogHook)
                return FolderDialogHook();
            QCoreApplication::processEvents();
            return PathOfUrl(QFileDialog::getExistingDirectoryUrl(this));
        });
        if (Folder.isEmpty())
            return;
        const QString First = FirstBmpFile(Folder);
        if (!First.isEmpty())
            DoOpenImage(First);
    });
}

void TKavelin10_MainForm::NRefreshClick()
{
    Request([this] {
        if (FFileName.isEmpty())
            return;
        // A file changed since it was opened is opened anew, its headers
        // read again; the one shown is read again with the headers it has.
        if (!StillTheShownFile(false)) {
            ReopenShownFile();
            return;
        }
        if (!LoadImage(FFileName))
            return;
        FFragmentShown = false;
        FStale = Stale::No; // the very file is back (moved away and back, say)
        SetCaption();
        QCoreApplication::processEvents();
        RunAutocontrast();
    });
}

void TKavelin10_MainForm::ReopenShownFile()
{
    const QString FileName = FFileName; // a copy: the open empties FFileName first
    const QString Name = ShownPath(NamePart(FileName));
    // The picture read before is all there is of the file now: it stays, to
    // be saved, and the caption says that it is not what the file holds.
    auto KeepStale = [&](Stale Why, const QString& Said) {
        FStale = Why;
        FChangedSaid = true; // views say nothing more of it
        SetCaption();
        ShowMessageBox(Said, QMessageBox::Warning);
    };
    if (FileMissing(FileName))
        return KeepStale(Stale::Gone, FormatText(sShownFileGone, Name));
    QString Refusal;
    bool Passed = false;
    try {
        Passed = ReadHeader(FileName, &Refusal);
    } catch (const KavelinError& Error) {
        Refusal = FromCore(Error.what()); // no longer a regular file, or no longer readable
    }
    if (!Passed)
        return KeepStale(Stale::NoPicture, FormatText(sShownFileNoPicture, {Name, Refusal}));
    OpenCheckedImage(FileName, true);
}

bool TKavelin10_MainForm::LoadImage(const QString& FileName)
{
    if (NRam->isChecked())
        TrimWorkingSet();
    // A run-length file is indexed again at every load: it may have changed.
    FGeometry.Runs.reset();
    DropOverview(); // read again, from the file as it is now
    const ImageGeometry& Geometry = FGeometry;
    const LoadJob Job{Geometry, WholeImage(Geometry), ToSize(ClientPixels())};
    // Chosen for the picture as it is turned: the client's sides swapped
    // for the upright picture on odd quarters.
    const LoaderKind Kind = ChooseWholeLoader(Geometry, TurnedSize(FTurn, Job.Client), NAnti->isChecked(),
                                              static_cast<std::uint64_t>(std::max<qint64>(FileSizeOf(FileName), 0)));
    if (Kind == LoaderKind::None || !RunLoad(Kind, Job, FileName, false))
        return false;
    FFragmentShown = false;
    ShowLoaded(Job.Part, Kind == LoaderKind::Mono ? Image1->Shown() : ::Picture());
    return true;
}

// The loading frame: busy cursor, image view hidden while the picture is built,
// the file open for the load only, the load time kept in LoadTicks. The
// smoothing loaders start the clock after hiding the view, do not pump before
// the first row, and show the view again only when they complete; the direct
// 24-bit fragment loader does not pump before its first row either. A
// run-length file is indexed first, inside the frame (PrepareGeometry). A
// whole picture's load finds how many rows the file lacks.
bool TKavelin10_MainForm::RunLoad(LoaderKind Kind, LoadJob Job, const QString& FileName, bool Fragment)
{
    const bool Smoothing = Kind == LoaderKind::Smooth8 || Kind == LoaderKind::Smooth24;
    const bool PumpAfterHide = !Smoothing && !(Fragment && Kind == LoaderKind::Full24);
    LoadResult Result = LoadResult::Stopped;
    {
        if (!Smoothing)
            LoadTicks = TickCount();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ScopeExit Frame{[&] {
            FProgressPercent = -1;
            update(ProgressRect);
            if (!Smoothing || Result == LoadResult::Done)
                Image1->show();
            QApplication::restoreOverrideCursor();
        }};
        Image1->hide();
        Image1->SetPicture({});
        if (Smoothing)
            LoadTicks = TickCount();
        if (PumpAfterHide)
            QCoreApplication::processEvents();
        FileSource Source(NativePath(FileName));
        Progress Rows(*this);
        ::Picture Display;
        // Read only the file whose headers were read: one changed since
        // leaves no picture rather than one of its old headers and new bytes.
        Result = SameStamp(Source) ? PrepareGeometry(FGeometry, Source, Rows) : LoadResult::Stopped;
        Job.Geometry.Runs = FGeometry.Runs;
        if (Result == LoadResult::Done)
            Result = RunTurnedLoader(Kind, Job, FTurn, Source, Display, Rows);
        if (Result == LoadResult::Done) {
            Image1->SetPicture(std::move(Display));
            LoadTicks = TickCount() - LoadTicks;
            if (!Fragment)
                FMissingRows = ::MissingRows(FGeometry, Source.Size());
        }
    }
    if (Result == LoadResult::Stopped)
        CloseImage(); // a load stopped for another request leaves no half picture
    return Result == LoadResult::Done;
}

void TKavelin10_MainForm::FirstActivation()
{
    Guarded(this, [this] { FormActivate(); });
    ShowWindowIcon();
}

// The window system is handed the icon drawn from its SVG file at several
// sizes as soon as it is set, which the first picture need not wait for.
void TKavelin10_MainForm::ShowWindowIcon()
{
    if (!std::exchange(FIconShown, true))
        setWindowIcon(QIcon(QStringLiteral(":/kavelin.svg")));
}

void TKavelin10_MainForm::FormActivate()
{
    if (FParams.isEmpty())
        return;
    const QString Target = FileOrFirstBmp(AbsolutePath(FParams.join(QString())));
    if (!Target.isEmpty())
        OpenImage(Target);
}

bool TKavelin10_MainForm::event(QEvent* Event)
{
    if (Event->type() == QEvent::WindowActivate && !FActivated) {
        StartSteps::Note("activated");
        FActivated = true;
        QTimer::singleShot(0, this, [this] { FirstActivation(); });
    }
    const bool Taken = QWidget::event(Event);
    // A repaint of the window ends with its pixels handed to the window
    // system: the first with a picture is the start's last step.
    if (Event->type() == QEvent::UpdateRequest && !Picture().isNull() && Image1->isVisible())
        StartSteps::Finish("painted");
    return Taken;
}

// The smallest window and the stored size are outer sizes, frame included.
// Under X11 the frame is not known at the first show: the window manager
// frames the window after it is mapped, and the window learns the frame with
// the move or resize that follows. So the window is fitted again whenever its
// frame changes, and the stored size is applied until a window manager's
// frame has been taken off it; without a window manager the frame stays 0.
void TKavelin10_MainForm::FitToFrame()
{
    const QSize Frame = frameGeometry().size() - size();
    if (Frame == FFrame)
        return;
    FFrame = Frame;
    setMinimumSize(std::max(1, SmallestWindow - Frame.width()), std::max(1, SmallestWindow - Frame.height()));
    if (FStoredSize.isValid() && windowState() == Qt::WindowNoState) {
        resize(FStoredSize - Frame);
        if (Frame != QSize(0, 0))
            FStoredSize = QSize();
    }
}

void TKavelin10_MainForm::moveEvent(QMoveEvent* Event)
{
    QWidget::moveEvent(Event);
    if (isVisible())
        FitToFrame();
}

void TKavelin10_MainForm::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    FitToFrame();
    // A settings store that could not be read is said once the window is
    // there, once.
    if (FSettingsProblem)
        QTimer::singleShot(0, this, [this] {
            Guarded(this, [this] {
                if (const std::optional<SettingsProblem> Problem = std::exchange(FSettingsProblem, std::nullopt))
                    ShowMessageBox(ShownPath(SettingsProblemText(*Problem)), QMessageBox::Warning);
            });
        });
    // Without a window manager the window may never be activated; the
    // command-line target still opens once.
    QTimer::singleShot(300, this, [this] {
        if (!FActivated) {
            FActivated = true;
            FirstActivation();
        }
    });
}

void TKavelin10_MainForm::closeEvent(QCloseEvent* Event)
{
    if (FBusy) {
        // Stop the running request first; the window closes after it.
        FCloseRequested = true;
        FStopLoad = true;
        Event->ignore();
        return;
    }
    Image1->SetPicture({});
    SaveSettings();
    Event->accept();
}

// A key goes through three layers, and a layer that takes it ends it: the menu
// items' shortcuts (a disabled item takes its key without acting), the key
// code whatever the modifiers, then the character it types, unless Ctrl or
// Alt is held with it. In full screen Esc leaves it before any layer.
void TKavelin10_MainForm::keyPressEvent(QKeyEvent* Event)
{
    Guarded(this, [&] {
        if (TakeFullScreenEscape(Event))
            return;
        UpdateViewItems();
        if (TakeShortcut(Event))
            return;
        switch (Event->key()) {
        case Qt::Key_Backspace: NRefresh->trigger(); break;
        case Qt::Key_Return:
        case Qt::Key_Enter: NOpen->trigger(); break;
        case Qt::Key_Escape: NExit->trigger(); break;
        case Qt::Key_Space:
        case Qt::Key_Right:
        case Qt::Key_Down: NextImage(); break;
        case Qt::Key_End: LastImage(); break;
        case Qt::Key_Home: FirstImage(); break;
        case Qt::Key_Left:
        case Qt::Key_Up: PrevImage(); break;
        case Qt::Key_Delete: NClose->trigger(); break;
        case Qt::Key_F1: NHelp->trigger(); break;
        case Qt::Key_F3: NInfo->trigger(); break;
        case Qt::Key_Plus:
            if (Event->modifiers() & Qt::KeypadModifier)
                NInc->trigger();
            break;
        default: break;
        }
        static const struct
        {
            char16_t Latin;
            char16_t Cyrillic;
            QAction* TKavelin10_MainForm::*Item;
        } Letters[] = {
            {u'-', 0, &TKavelin10_MainForm::NDec},     {u'=', 0, &TKavelin10_MainForm::NInc},
            {u'a', u'ф', &TKavelin10_MainForm::NAnti}, {u'd', u'в', &TKavelin10_MainForm::NDoAuto},
            {u'e', u'у', &TKavelin10_MainForm::NAuto}, {u'f', u'а', &TKavelin10_MainForm::NFolder},
            {u'r', u'к', &TKavelin10_MainForm::NRam},  {u's', u'ы', &TKavelin10_MainForm::NSave},
            {u't', u'е', &TKavelin10_MainForm::NTop},  {u'g', u'п', &TKavelin10_MainForm::NGoTo},
            {u'i', u'ш', &TKavelin10_MainForm::NStatus}, {u'n', u'т', &TKavelin10_MainForm::NOverview},
        };
        const QString Text = Event->text();
        if (Text.size() != 1 || (Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return;
        for (const auto& Letter : Letters)
            if (Text[0] == QChar(Letter.Latin) || (Letter.Cyrillic && Text[0] == QChar(Letter.Cyrillic))) {
                (this->*Letter.Item)->trigger();
                break;
            }
    });
}

void TKavelin10_MainForm::paintEvent(QPaintEvent*)
{
    QPainter Painter(this);
    PaintBackgroundUnderView(Painter);
    if (FProgressPercent < 0)
        return;
    Painter.fillRect(ProgressRect, WindowGrey);
    Painter.setClipRect(ProgressRect);
    Painter.setPen(ProgressSilver);
    Painter.drawText(ProgressRect, Qt::AlignLeft | Qt::AlignTop, QString::number(FProgressPercent) + QLatin1Char('%'));
}

void TKavelin10_MainForm::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    PlaceChildren();
    if (isVisible())
        FitToFrame();
    Guarded(this, [this] { FollowClient(); });
}

void TKavelin10_MainForm::FollowClient()
{
    // The whole picture fitted fits again; a view of the picture's own keeps
    // its centre and scale; a fragment stays as it is. During an open or a
    // reload the picture it loads follows once it is there.
    if (FFileName.isEmpty() || FFragmentShown)
        return;
    if (!MayChangeView()) {
        FFollowClient = FBusy;
        return;
    }
    RequestView(SameAreaView(NAnti->isChecked() && FGeometry.BitCount != 1));
}

void TKavelin10_MainForm::contextMenuEvent(QContextMenuEvent* Event)
{
    // The click that ended a drag opens no menu.
    if (std::exchange(FDragEndedByMenuButton, false))
        return;
    Guarded(this, [&] { PopupMenu1->exec(Event->globalPos()); });
}

void TKavelin10_MainForm::dragEnterEvent(QDragEnterEvent* Event)
{
    if (Event->mimeData()->hasUrls())
        Event->acceptProposedAction();
}

// The first dropped item opens: a file as it is, a folder by its first BMP
// file; the others are ignored. It opens after the drop has returned, so that
// the application it was dragged from is not held for the load.
void TKavelin10_MainForm::dropEvent(QDropEvent* Event)
{
    Guarded(this, [&] {
        const QList<QUrl> Urls = Event->mimeData()->urls();
        if (Urls.isEmpty() || !Urls.first().isLocalFile())
            return;
        Event->acceptProposedAction();
        const QString Path = PathOfUrl(Urls.first());
        QMetaObject::invokeMethod(
            this,
            [this, Path] {
                Guarded(this, [&] {
                    const QString Target = FileOrFirstBmp(Path);
                    if (!Target.isEmpty())
                        OpenImage(Target);
                });
            },
            Qt::QueuedConnection);
    });
}

// Mouse positions in device pixels, the unit of the client area.
QPoint TKavelin10_MainForm::DevicePoint(const QMouseEvent* Event) const { return DevicePointOf(Image1, Event); }

bool TKavelin10_MainForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched != Image1)
        return QWidget::eventFilter(Watched, Event);
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: { // the second press of a double click is a press too
        auto* Mouse = static_cast<QMouseEvent*>(Event);
        // The middle button moves the picture, while no selection is dragged.
        if (Mouse->button() == Qt::MiddleButton && !FDrag.Selecting()) {
            FPanning = true;
            FPanFrom = DevicePoint(Mouse);
            return true;
        }
        Guarded(this, [&] { Image1MouseDown(Mouse); });
        break;
    }
    case QEvent::MouseMove: {
        auto* Mouse = static_cast<QMouseEvent*>(Event);
        Guarded(this, [&] { PointerMoved(DevicePoint(Mouse)); });
        if (FPanning) {
            const QPoint At = DevicePoint(Mouse);
            const QPoint Moved = At - std::exchange(FPanFrom, At);
            Guarded(this, [&] { PanBy(Moved.x(), Moved.y()); });
            return true;
        }
        Guarded(this, [&] { Image1MouseMove(Mouse); });
        break;
    }
    case QEvent::Enter: {
        // Shown again under the pointer after a load, say.
        const QPointF At = static_cast<QEnterEvent*>(Event)->position() * devicePixelRatioF();
        Guarded(this, [&] { PointerMoved(At.toPoint()); });
        break;
    }
    case QEvent::Leave: Guarded(this, [this] { PointerLeft(); }); break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(Event)->button() == Qt::MiddleButton && FPanning) {
            FPanning = false;
            return true;
        }
        Guarded(this, [&] { Image1MouseUp(); });
        break;
    case QEvent::Wheel: {
        // A wheel zooms about the pointer, 1.25 times a notch (finer wheels
        // in proportion); two fingers on a touchpad move the picture.
        auto* Wheel = static_cast<QWheelEvent*>(Event);
        const QPoint At = (Wheel->position() * devicePixelRatioF()).toPoint();
        const bool Touchpad = Wheel->device() && Wheel->device()->type() == QInputDevice::DeviceType::TouchPad;
        Guarded(this, [&] {
            if (Touchpad && !Wheel->pixelDelta().isNull() && !(Wheel->modifiers() & Qt::ControlModifier)) {
                const QPoint Moved = (QPointF(Wheel->pixelDelta()) * devicePixelRatioF()).toPoint();
                PanBy(Moved.x(), Moved.y());
            } else if (Wheel->angleDelta().y() != 0) {
                ZoomAt(At, std::pow(1.25, Wheel->angleDelta().y() / 120.0));
            }
        });
        return true;
    }
    case QEvent::NativeGesture: {
        // A pinch on a touchpad zooms in proportion.
        auto* Gesture = static_cast<QNativeGestureEvent*>(Event);
        if (Gesture->gestureType() == Qt::ZoomNativeGesture) {
            const QPoint At = (Gesture->position() * devicePixelRatioF()).toPoint();
            Guarded(this, [&] { ZoomAt(At, 1 + Gesture->value()); });
            return true;
        }
        break;
    }
    default: break;
    }
    return QWidget::eventFilter(Watched, Event);
}

void TKavelin10_MainForm::ShowSelection()
{
    const ClientRect& Selection = FDrag.Selection();
    Image1->SetSelection(FDrag.Selecting() ? QRect(Selection.Left, Selection.Top, Selection.Width(), Selection.Height())
                                           : QRect());
}

void TKavelin10_MainForm::Image1MouseDown(QMouseEvent* Event)
{
    FDragEndedByMenuButton = false;
    if (FBusy)
        return;
    // The right button during a drag ends it as a release would; the popup
    // menu it would open would take the release that ends the drag.
    if (Event->button() == Qt::RightButton && FDrag.Selecting()) {
        FDragEndedByMenuButton = true;
        Image1MouseUp();
        return;
    }
    if (FDrag.Press(Event->button() == Qt::LeftButton, ToPoint(DevicePoint(Event)), ToSize(ClientPixels()),
                    Image1->Shown().Size(), MonoPicture(), FFragmentShown))
        ShowSelection();
}

void TKavelin10_MainForm::Image1MouseMove(QMouseEvent* Event)
{
    if (FDrag.Move(ToPoint(DevicePoint(Event)), ToSize(ClientPixels()), MonoPicture(), FFragmentShown))
        ShowSelection();
}

void TKavelin10_MainForm::Image1MouseUp()
{
    // A selection on the whole picture fitted maps onto it in proportion; on
    // a view that the wheel or a move made, onto exactly the file pixels
    // shown under it, through the view's origin and steps.
    // The rectangle is one of the picture as turned; the fragment is the
    // file's rectangle under it.
    const ImageGeometry Geometry = Shape(FViewTurn);
    const bool OnView = FExploring && !IsWholeFitted(FView, Geometry, ToSize(ClientPixels()), FView.Smooth());
    const SelectionEnd End = OnView ? FDrag.ReleaseOnView(FView, Geometry)
                                    : FDrag.Release(MonoPicture(), FFragmentShown, WholeImage(Geometry));
    if (!End.Ended)
        return;
    ShowSelection();
    if (End.Part)
        FFragment = UprightRect(FViewTurn, FGeometry.Width, FGeometry.Height, *End.Part);
    // A fragment is never shown smaller than it was when it was selected:
    // one selected on an enlarged view fills the window.
    if (End.Zoom)
        ZoomToSelection(FFileName, FFragment, OnView && FView.Scale() > 1);
}

// Shows the fragment Part of the open file in place of the whole picture: at
// full size when it fits, else fitted; a failure leaves no picture.
void TKavelin10_MainForm::ZoomToSelection(const QString& FileName, const Fragment& Part, bool Enlarge)
{
    Request([this, FileName, Part, Enlarge] {
        if (!StillTheShownFile())
            return; // the picture shown stays
        Image1->SetPicture({});
        if (NRam->isChecked())
            TrimWorkingSet();
        const ImageGeometry& Geometry = FGeometry;
        const LoadJob Job{Geometry, Part, ToSize(ClientPixels()), Enlarge};
        const PixelPosition Turned = TurnedSize(FTurn, Part.Width(), Part.Height());
        const bool Fits = FitsClient(Turned.X, Turned.Y, Job.Client);
        const LoaderKind Kind = ChooseFragmentLoader(Geometry.BitCount, Fits, NAnti->isChecked());
        if (Kind == LoaderKind::None || !RunLoad(Kind, Job, FileName, true)) {
            CloseImage();
            return;
        }
        ShowLoaded(Part, {}, Enlarge);
        FFragmentShown = true;
        FFragmentEnlarged = Enlarge;
        SetCaption();
        QCoreApplication::processEvents();
        RunAutocontrast();
        ShowOverview();
    });
}
