#include "ui/main_form.h"

#include "folder/file_list.h"
#include "folder/paths.h"
#include "texts/texts.h"
#include "ui/guard.h"
#include "ui/image_view.h"
#include "viewer/row_source.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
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

// Repaints of the percentage and event pumping during a load happen at most
// once per screen frame, so that the window adds almost nothing to a load.
constexpr int FrameMilliseconds = 16;

template <class F> struct ScopeExit
{
    F Action;
    ~ScopeExit() { Action(); }
};
template <class F> ScopeExit(F) -> ScopeExit<F>;

QString Caption(const QString& FileName) { return QStringLiteral("Kavelin - [%1]").arg(NamePart(FileName)); }

} // namespace

// Told by the loader after every display row: keeps the percentage, lets the
// window live once per frame, and stops the load when a request is waiting.
class TKavelin10_MainForm::Progress final : public LoadProgress
{
public:
    explicit Progress(TKavelin10_MainForm& Form) : FForm(Form) { FSinceFrame.start(); }

    bool RowDone(std::int64_t Y, std::int64_t Height, bool Percent) override
    {
        if (Percent)
            FForm.FProgressPercent = PercentAfterRow(Y, Height);
        if (FSinceFrame.hasExpired(FrameMilliseconds)) {
            if (Percent)
                FForm.update(ProgressRect);
            QCoreApplication::processEvents();
            FSinceFrame.start();
        }
        return !FForm.FStopLoad;
    }

private:
    TKavelin10_MainForm& FForm;
    QElapsedTimer FSinceFrame;
};

TKavelin10_MainForm::TKavelin10_MainForm(QStringList Params, QWidget* Parent)
    : QWidget(Parent), FParams(std::move(Params))
{
    SetEnglishTexts();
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

    Image1 = new ImageView(this);
    Image1->setGeometry(rect());

    auto Option = [this] {
        auto* Action = new QAction(this);
        Action->setCheckable(true);
        return Action;
    };
    NAnti = Option();
    NRam = Option();
    NDoAuto = Option();
}

TKavelin10_MainForm::~TKavelin10_MainForm() = default;

const QImage& TKavelin10_MainForm::Picture() const { return Image1->Picture(); }

bool TKavelin10_MainForm::HasPixelFormat(QImage::Format Format) const
{
    return !Picture().isNull() && Picture().format() == Format;
}

QSize TKavelin10_MainForm::ClientPixels() const
{
    const qreal Ratio = devicePixelRatioF();
    return {static_cast<int>(std::lround(width() * Ratio)), static_cast<int>(std::lround(height() * Ratio))};
}

template <class F> auto TKavelin10_MainForm::RunModal(F&& Dialog)
{
    // Every modal dialog of the window goes through here.
    return Dialog();
}

int TKavelin10_MainForm::ShowMessageBox(const QString& Message, QMessageBox::Icon Kind)
{
    if (MessageBoxHook) {
        MessageBoxHook(Message, Kind);
        return QMessageBox::Ok;
    }
    QString Text = Message;
    Text.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    QMessageBox Box(Kind, QStringLiteral("Kavelin"), Text, QMessageBox::Ok, this);
    if (Kind == QMessageBox::Critical)
        QApplication::beep();
    return RunModal([&] { return Box.exec(); });
}

void TKavelin10_MainForm::Request(std::function<void()> Body)
{
    if (FBusy) {
        // One request at a time: the running one stops at its next row, then
        // the last one that arrived runs.
        FPending = std::move(Body);
        FStopLoad = true;
        return;
    }
    FBusy = true;
    Guarded(this, Body);
    while (FPending && !FCloseRequested) {
        FStopLoad = false;
        Guarded(this, std::exchange(FPending, nullptr));
    }
    FPending = nullptr;
    FStopLoad = false;
    FBusy = false;
    if (FCloseRequested)
        QTimer::singleShot(0, this, &QWidget::close);
}

void TKavelin10_MainForm::OpenImage(const QString& FileName)
{
    Request([this, FileName] { DoOpenImage(FileName); });
}

void TKavelin10_MainForm::DoOpenImage(const QString& FileName)
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    QCoreApplication::processEvents();
    if (FileMissing(FileName)) {
        ShowMessageBox(FormatText(sFileNotFound, NamePart(FileName)), QMessageBox::Critical);
        return;
    }
    if (!ReadHeader(FileName))
        return;
    CloseImage();
    if (LoadImage(FileName)) {
        FileList = ListBmpFiles(FolderPart(FileName));
        FFileName = FileName;
        setWindowTitle(Caption(FileName));
        QCoreApplication::processEvents();
    }
}

bool TKavelin10_MainForm::ReadHeader(const QString& FileName)
{
    FileSource Source(FileName);
    const HeaderCheck Check = CheckHeader(Source);
    if (Check.Refusal != HeaderRefusal::None) {
        ShowMessageBox(RefusalMessage(Check, NamePart(FileName)), QMessageBox::Critical);
        return false;
    }
    FFileHeader = Check.File;
    FInfoHeader = Check.Info;
    return true;
}

void TKavelin10_MainForm::CloseImage()
{
    Image1->SetPicture(QImage());
    setWindowTitle(QStringLiteral("Kavelin"));
    FFileName.clear();
    FFragmentShown = false;
    FileList.clear();
}

void TKavelin10_MainForm::NOpenClick()
{
    Request([this] {
        const QString Path = RunModal([this] {
            if (OpenDialogHook)
                return OpenDialogHook();
            QFileDialog Dialog(this);
            Dialog.setFileMode(QFileDialog::ExistingFile);
            Dialog.setNameFilter(DialogFilter(sOpenFilter));
            Dialog.setDefaultSuffix(QStringLiteral("bmp"));
            Dialog.setOption(QFileDialog::ReadOnly);
            return Dialog.exec() == QDialog::Accepted && !Dialog.selectedFiles().isEmpty()
                       ? Dialog.selectedFiles().first()
                       : QString();
        });
        if (!Path.isEmpty())
            DoOpenImage(Path);
    });
}

void TKavelin10_MainForm::NCloseClick()
{
    Request([this] { CloseImage(); });
}

void TKavelin10_MainForm::NRefreshClick()
{
    Request([this] {
        if (FFileName.isEmpty() || !IsFile(FFileName))
            return;
        if (!LoadImage(FFileName))
            return;
        setWindowTitle(Caption(FFileName));
        FFragmentShown = false;
        QCoreApplication::processEvents();
    });
}

bool TKavelin10_MainForm::LoadImage(const QString& FileName)
{
    const ImageGeometry Geometry = GeometryOf(FFileHeader, FInfoHeader);
    const LoadJob Job{Geometry, WholeImage(Geometry), ClientPixels()};
    const bool Fits = FitsClient(Geometry.Width, Geometry.Height, Job.Client);
    const LoaderKind Kind = ChooseLoader(Geometry.BitCount, Fits, NAnti->isChecked());
    if (Kind == LoaderKind::None || !RunLoad(Kind, Job, FileName))
        return false;
    FFragmentShown = false;
    return true;
}

// The loading frame: busy cursor, image view hidden while the picture is built,
// the file open for the load only, the load time kept in LoadTicks. The
// smoothing loaders start the clock after hiding the view, do not pump before
// the first row, and show the view again only when they complete.
bool TKavelin10_MainForm::RunLoad(LoaderKind Kind, const LoadJob& Job, const QString& FileName)
{
    const bool Smoothing = Kind == LoaderKind::Smooth8 || Kind == LoaderKind::Smooth24;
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
        Image1->SetPicture(QImage());
        if (Smoothing)
            LoadTicks = TickCount();
        else
            QCoreApplication::processEvents();
        FileSource Source(FileName);
        Progress Rows(*this);
        QImage Display;
        Result = RunLoader(Kind, Job, Source, Display, FPalette, Rows);
        if (Result == LoadResult::Done) {
            Image1->SetPicture(std::move(Display));
            LoadTicks = TickCount() - LoadTicks;
        }
    }
    if (Result == LoadResult::PaletteReadError)
        ShowMessageBox(sPaletteReadError, QMessageBox::Critical);
    if (Result == LoadResult::Stopped)
        CloseImage(); // a load stopped for another request leaves no half picture
    return Result == LoadResult::Done;
}

void TKavelin10_MainForm::FormActivate()
{
    if (FParams.isEmpty())
        return;
    const QString Path = QFileInfo(FParams.join(QString())).absoluteFilePath();
    if (IsFile(Path)) {
        OpenImage(Path);
        return;
    }
    const QString First = FirstBmpFile(Path);
    if (!First.isEmpty())
        OpenImage(First);
}

bool TKavelin10_MainForm::event(QEvent* Event)
{
    if (Event->type() == QEvent::WindowActivate && !FActivated) {
        FActivated = true;
        QTimer::singleShot(0, this, [this] { Guarded(this, [this] { FormActivate(); }); });
    }
    return QWidget::event(Event);
}

void TKavelin10_MainForm::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    // The smallest window is 150 x 150 pixels with its frame.
    const QSize Frame = frameGeometry().size() - size();
    setMinimumSize(std::max(1, 150 - Frame.width()), std::max(1, 150 - Frame.height()));
    // Without a window manager the window may never be activated; the
    // command-line target still opens once.
    QTimer::singleShot(300, this, [this] {
        if (!FActivated) {
            FActivated = true;
            Guarded(this, [this] { FormActivate(); });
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
    Image1->SetPicture(QImage());
    Event->accept();
}

void TKavelin10_MainForm::keyPressEvent(QKeyEvent* Event)
{
    Guarded(this, [&] {
        switch (Event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: NOpenClick(); break;
        case Qt::Key_Backspace: NRefreshClick(); break;
        case Qt::Key_Delete: NCloseClick(); break;
        case Qt::Key_Escape: close(); break;
        default: QWidget::keyPressEvent(Event);
        }
    });
}

void TKavelin10_MainForm::paintEvent(QPaintEvent*)
{
    if (FProgressPercent < 0)
        return;
    QPainter Painter(this);
    Painter.fillRect(ProgressRect, WindowGrey);
    Painter.setClipRect(ProgressRect);
    Painter.setPen(ProgressSilver);
    Painter.drawText(ProgressRect, Qt::AlignLeft | Qt::AlignTop, QString::number(FProgressPercent) + QLatin1Char('%'));
}

void TKavelin10_MainForm::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    Image1->setGeometry(rect());
}
