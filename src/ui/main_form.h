#pragma once

#include "explore/navigate.h"
#include "filters/tone_chain.h"
#include "folder/file_list.h"
#include "ui/background.h"
#include "ui/settings_store.h"
#include "ui/shortcut_keys.h"
#include "viewer/bmp/bmp_header.h"
#include "viewer/loaders.h"
#include "viewer/orientation.h"
#include "viewer/pixel_probe.h"
#include "viewer/picture_file.h"
#include "viewer/row_source.h"
#include "viewer/selection.h"
#include "viewer/view.h"

#include <QMessageBox>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

class ImageView;
class OverviewPanel;
class THelpForm;
class TStatusLine;
class QAction;
class QActionGroup;
class QMenu;

// Milliseconds of the last completed load (the tick count at its start while
// a load runs, or after one that ended early).
extern std::uint32_t LoadTicks;

// The names of the BMP files in the folder of the shown file.
extern QStringList FileList;

// A message box as the window shows it: its text and kind, its buttons and
// the one that Enter presses. A message has one OK button.
struct MessageBoxContent
{
    QString Text;
    QMessageBox::Icon Kind = QMessageBox::Information;
    QMessageBox::StandardButtons Buttons = QMessageBox::Ok;
    QMessageBox::StandardButton Default = QMessageBox::Ok;
    // The file information's plot of the shown picture's levels: the box
    // shows it under the text. None in every other box.
    std::optional<ChannelHistograms> Histograms = std::nullopt;
};

// What the save dialog gave: the path, and the kind of file of the filter
// chosen in it (a path alone stands for the first filter, BMP).
struct SaveChoice
{
    SaveChoice(QString ChosenPath = {}, PictureFileKind ChosenFilter = PictureFileKind::Bmp)
        : Path(std::move(ChosenPath)), Filter(ChosenFilter)
    {
    }
    QString Path;
    PictureFileKind Filter;
};

// The main window: holds the viewer state and orchestrates; the algorithms are
// in the pure modules.
class TKavelin10_MainForm : public QWidget
{
    Q_OBJECT

public:
    // Params: the command-line parameters, opened at the first activation.
    explicit TKavelin10_MainForm(QStringList Params = {}, QWidget* Parent = nullptr);
    ~TKavelin10_MainForm() override;

    // Before the first show: centred on the screen with its outer size,
    // inside the screen's available area.
    void CentreOnScreen();

    // Requests that replace the picture. While one runs, the next stops its
    // load at the next row and runs after it; the last request wins.
    void OpenImage(const QString& FileName);
    void NOpenClick();
    void NCloseClick();
    void NRefreshClick();
    void NextImage();
    void PrevImage();
    void FirstImage();
    void LastImage();
    void NFolderClick();
    // The parameters handed over by a second start, each followed by "\r".
    void OpenHandedOver(const QStringList& Pieces);

signals:
    // A file was opened and its picture is shown.
    void ImageOpened(const QString& FileName);
    // A load has built display row Row of Rows (told once a Frame, for
    // every row when Frame is 0); a request made meanwhile stops the load
    // right here.
    void RowLoaded(qint64 Row, qint64 Rows);

public:
    // State, for the tests and the information box.
    const QString& FileName() const { return FFileName; }
    const BitmapInfoHeader& InfoHeader() const { return FInfoHeader; }
    const ImageGeometry& Geometry() const { return FGeometry; }
    // Rows of the shown file missing since it ends early; 0 for a whole file.
    std::int64_t MissingRows() const { return FMissingRows; }
    bool FragmentShown() const { return FFragmentShown; }
    const QImage& Picture() const;
    bool HasPixelFormat(QImage::Format Format) const;
    // The shown picture is of a 1-bit file (held whole, or fitted in grey
    // levels): no selection and no filter.
    bool MonoPicture() const;
    bool Loading() const { return FBusy; }
    // The percentage shown over the window while a load runs; -1 when none.
    int ProgressPercent() const { return FProgressPercent; }
    ImageView* View() const { return Image1; }

    // The client area in device pixels, which pictures are fitted into: the
    // picture area, above the status line.
    QSize ClientPixels() const;

    // Exploring the shown picture: every view is read from the file (a 1-bit
    // picture held in memory is shown from there). Zooms by Factor (above 1
    // in) about the device point At of the client area; moves the picture by
    // (Dx, Dy) device pixels; fits the whole picture; shows it at 1:1 around
    // the centre. A newer one stops a view's read that still runs; while an
    // open, a reload or a selection's load runs or waits, and while a
    // selection is dragged, they do nothing.
    void ZoomAt(QPoint At, double Factor);
    void PanBy(int Dx, int Dy);
    void NFitClick();
    void NActualClick();
    // The view the display shows, and whether it is one of those (not the
    // picture as an open or a selection loaded it).
    const ::View& ShownView() const { return FView; }
    bool Exploring() const { return FExploring; }
    // The last change of view: its milliseconds from the request to the
    // shown picture, the bytes it read, whether it read the whole view, and
    // the milliseconds of its read (the rest is showing it).
    struct ViewStep
    {
        double Milliseconds = 0;
        std::uint64_t Bytes = 0;
        bool Whole = false;
        double ReadMilliseconds = 0;
    };
    const ViewStep& LastViewStep() const { return FLastViewStep; }

    // The popup menu and its items.
    QMenu* PopupMenu1 = nullptr;
    QAction *NOpen, *NSave, *NCopy, *NClose, *NRefresh, *NInfo, *NFit, *NActual, *NFolder, *NNext, *NPrev;
    QMenu *NFilter, *NTools, *NLang;
    QAction *NAuto, *NInc, *NDec, *NTop, *NDoAuto, *NAnti, *NRam, *NRu, *NEn, *NHelp, *NAbout, *NExit;
    QAction* NThumbnails = nullptr; // freedesktop: the user's own thumbnailer entry for file managers

    // The view submenu beside Fit to Window and Actual Pixels
    // (main_form_navigate.cpp): zoom in and out about the view's centre, N:1
    // for N from 2 to MaxZoom (NZoomRatio[N]), the moves of the view, going to
    // a file position, full screen.
    QMenu* NViewMenu = nullptr;
    QAction *NZoomIn, *NZoomOut, *NGoTo, *NFullScreen;
    QAction* NZoomRatio[MaxZoom + 1] = {};
    QAction *NMoveLeft, *NMoveRight, *NMoveUp, *NMoveDown, *NPageLeft, *NPageRight, *NPageUp, *NPageDown,
        *NTopLeft, *NBottomRight;
    // Tests replace the dialog that asks for a file position: it gives the
    // text typed, or an empty one when cancelled.
    std::function<QString()> PositionDialogHook;
    // The status line (main_form_status.cpp): the option that shows it (I),
    // and the command that copies the pixel under the pointer as text.
    QAction* NStatus = nullptr;
    QAction* NCopyPixel = nullptr;
    // Its height in logical pixels; 0 while it is hidden.
    int StatusLineHeight() const;
    // What it shows (TStatusLine::Parts): the picture's size, the zoom
    // level, the file's place in its folder, the file pixel under the
    // pointer with its value; each empty for none.
    QStringList StatusParts() const;
    // The last read of a pixel's value: its milliseconds and the bytes it
    // read.
    struct PixelRead
    {
        double Milliseconds = 0;
        std::uint64_t Bytes = 0;
    };
    const PixelRead& LastPixelRead() const { return FLastPixelRead; }
    // The background around the picture and behind its transparent parts:
    // a submenu of the options with four radio items, grey checked as
    // designed (main_form_background.cpp).
    QMenu* NBackground = nullptr;
    QAction *NBackGrey = nullptr, *NBackBlack = nullptr, *NBackWhite = nullptr, *NBackChecker = nullptr;
    // The background whose item is checked.
    Background ChosenBackground() const;

    // Recomputes the enabled state, images and option captions of the menu.
    void UpdateMenus();
    // Copies the captions of the menu and the file-dialog filters from the
    // text table.
    void ApplyLanguage();

    // Shows a modal message titled "Kavelin"; an error also beeps.
    int ShowMessageBox(const QString& Message, QMessageBox::Icon Kind);
    // Asks Question with Yes and No, No the default; true when the answer is
    // Yes.
    bool AskYesNo(const QString& Question);

    // Tests replace the modal message box, which gives the button pressed,
    // and the file dialogs.
    std::function<QMessageBox::StandardButton(const MessageBoxContent&)> MessageBoxHook;
    std::function<QString()> OpenDialogHook;
    std::function<SaveChoice()> SaveDialogHook;
    std::function<QString()> FolderDialogHook;
    // How often a load or a view's read shows its progress and lets the
    // window live: once a screen frame, so that the window adds almost
    // nothing to a load. Tests make every row do so.
    std::chrono::milliseconds Frame{16};

    // The native key codes that the menu shortcuts read letters by: the
    // platform's; tests set those of another platform.
    NativeKeyCodes KeyCodes;

    // Turning the view (main_form_turn.cpp): Ctrl+R a quarter right, Ctrl+L
    // a quarter left, Ctrl+M mirrored left to right as the screen shows it.
    // The file is never changed; another file opens upright. The turn asked
    // for last, and the one the display shows (they differ while the turned
    // view is read).
    QAction *NTurnRight = nullptr, *NTurnLeft = nullptr, *NMirror = nullptr;
    Orientation Turn() const { return FTurn; }
    Orientation ShownTurn() const { return FViewTurn; }
    // The selected fragment, in file pixels whatever the turn.
    const Fragment& ShownFragment() const { return FFragment; }

    // The overview over a view that shows part of the picture (N hides and
    // shows it), and its last read: its milliseconds and bytes.
    OverviewPanel* Overview() const { return FOverview; }
    const ViewStep& LastOverviewRead() const { return FLastOverviewRead; }
    QAction* NOverview = nullptr;

    // Where the settings are kept; tests point it at a file of their own.
    static void SetSettingsFile(const QString& Path);
    QString FInitialDir; // starting folder of the open dialog, from the settings

signals:
    // The overview of the shown file was read.
    void OverviewLoaded();

protected:
    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    class Progress;
    class ViewProgress;

    // View: Body only reads a view of the shown picture (ShowTarget).
    void Request(std::function<void()> Body, bool View = false);
    template <class F> auto RunModal(F&& Dialog);
    // The one place that shows a message box (or hands it to the hook).
    QMessageBox::StandardButton ShowBox(const MessageBoxContent& Box);

    void FormCreate();
    void CreateMenu();
    // A menu item of Menu with the menu image Image that runs Handler; an
    // option's item has a check mark. ShowOptionState captions an option
    // "Caption: ON" or "Caption: OFF".
    QAction* Command(QMenu* Menu, int Image, void (TKavelin10_MainForm::*Handler)());
    QAction* Option(QMenu* Menu, int Image, void (TKavelin10_MainForm::*Handler)());
    static void ShowOptionState(QAction* Item, const QString& Caption);
    // The desktop's own items in the options menu (ui/desktop.h), made with
    // the menu, updated with it, captioned in the interface language.
    void CreateDesktopItems(QMenu* Options);
    void UpdateDesktopItems();
    void ApplyDesktopLanguage();
    void SaveSettings();
    void FitToFrame();
    void FormActivate();
    // The first activation: opens the command-line target, then gives the
    // window its icon (ShowWindowIcon), once.
    void FirstActivation();
    void ShowWindowIcon();
    bool FIconShown = false;
    void BringToFront();
    void DoOpenImage(const QString& FileName);
    // After the header check: the picture shown closed, FileName's built,
    // upright unless KeepTurn (a reload).
    void OpenCheckedImage(const QString& FileName, bool KeepTurn = false);
    // The shown file, changed on disk, opened anew; when it is gone or no
    // longer a picture, the picture shown stays, marked as not the file's.
    void ReopenShownFile();
    void StepTo(Step Direction);
    // Refusal: when given, a refusal's message is handed back there instead
    // of being shown.
    bool ReadHeader(const QString& FileName, QString* Refusal = nullptr);
    // Whether the shown file is still the one whose headers were read (the
    // same file, of the same size, not written since); when not, the window
    // says so (Say), once, and offers the reload. Reads of the shown
    // picture's file look first, so that no read mixes its headers with new
    // bytes.
    bool StillTheShownFile(bool Say = true);
    bool SameStamp(const FileSource& Source) const { return FStamp && Source.Stamp() == *FStamp; }
    void CloseImage();
    bool LoadImage(const QString& FileName);
    bool RunLoad(LoaderKind Kind, LoadJob Job, const QString& FileName, bool Fragment);
    // The mouse on the image view: a drag selects a fragment to zoom to.
    void Image1MouseDown(QMouseEvent* Event);
    void Image1MouseMove(QMouseEvent* Event);
    void Image1MouseUp();
    QPoint DevicePoint(const QMouseEvent* Event) const;
    void ShowSelection();
    // Enlarge: the fragment fills the window, up to MaxZoom, when it fits.
    void ZoomToSelection(const QString& FileName, const Fragment& Part, bool Enlarge = false);
    // After an open, a reload or a selection's load: the view it shows.
    void ShowLoaded(const Fragment& Part, const ::Picture& Held, bool Enlarge = false);
    // Whether a zoom, a move, fit or 1:1 may change the view now.
    bool MayChangeView() const;
    // After a resize: the fitted picture fits the client again, a view
    // keeps its centre and scale.
    void FollowClient();
    // The view asked for shows the whole picture fitted (or at 1:1, where
    // it fits).
    bool ShowsWholeFitted() const;
    // The view asked for in the client as it is now, blended or not: the
    // whole picture fitted again, or the same centre and scale.
    ::View SameAreaView(bool Smooth) const;
    // Shows the zoom level of the view asked for for a moment.
    void ShowZoomLevel();
    void NAntiClick();
    // Asks for Next to be shown; the request reads it (ShowTarget). Turned:
    // Next is of a new turn, to be read even where it has the same numbers.
    void RequestView(const ::View& Next, bool Turned = false);
    void ShowTarget();
    // "Kavelin - [name]", with "+" for a part of the picture, "*" after a
    // filter.
    void SetCaption();
    bool TakeShortcut(QKeyEvent* Event);
    // Runs a tone filter on the shown picture (never on a 1-bit one),
    // remembers it for the views that follow, and marks the caption; false
    // when nothing was done.
    bool FilterPicture(ToneChain::Step Filter);
    void AutoLevels();
    // After a load: the level stretch when autocontrast is on.
    void RunAutocontrast();

    void AssignShortcuts();
    // The save dialog's path and filter.
    SaveChoice RunSaveDialog();
    void NSaveClick();
    void NCopyClick();
    void NTopClick();
    void NExitClick();
    void NHelpClick();
    void NRuClick();
    void NEnClick();
    // Filters, information and memory.
    void NAutoClick();
    void NDoAutoClick();
    void NLightClick();
    void NDecClick();
    void NInfoClick();
    void NRamClick();
    void NAboutClick();
    // Freedesktop: puts the user's thumbnailer entry in place or removes it,
    // as the item's check mark asks, and says what it did.
    void NThumbnailsClick();

    // The view submenu (main_form_navigate.cpp): its items with their
    // shortcuts, their enabled state (the moves only where the view shows a
    // part of the picture, kept up to date for every key, since the view
    // changes with every wheel notch and drag), their captions.
    void CreateViewMenu(QMenu* View);
    void UpdateViewItems();
    void ApplyViewLanguage();
    // A move as the same drag with the middle button would make it (PanBy).
    void MoveView(ViewMove Move);
    // Zoom:1 about the view's centre.
    void ZoomToRatio(int Zoom);
    void NGoToClick();
    void NFullScreenClick();
    // In full screen Esc leaves it, before it reaches the menu's Exit.
    bool TakeFullScreenEscape(const QKeyEvent* Event);
    // The outer rectangle the settings keep: the one before full screen
    // while the window is in it.
    QRect StoredOuterGeometry() const;
    QRect FOuterBeforeFullScreen;
    // The background's items: made with the menu in the options, captioned
    // in the interface language; a click shows the background checked.
    void CreateBackgroundItems(QMenu* Options);
    void ApplyBackgroundLanguage();
    void ChooseBackground(Background Shade);
    void NBackgroundClick();
    // The window under the view, which shows while a load has hidden it:
    // the background checked.
    void PaintBackgroundUnderView(QPainter& Painter);

    BitmapFileHeader FFileHeader;
    BitmapInfoHeader FInfoHeader;
    ImageGeometry FGeometry;     // the file's pixels as its headers describe them, with its palette
    std::optional<platform::FileStamp> FStamp; // the file whose headers were read, as it was then
    bool FChangedSaid = false;   // the window said that the shown file changed on disk
    // What a reload found of the shown file: the picture shown is not what
    // the file holds now, since the file is gone or no longer a picture.
    enum class Stale { No, Gone, NoPicture };
    Stale FStale = Stale::No;
    std::int64_t FMissingRows = 0; // rows the shown file lacks, as it ended early
    bool FFragmentShown = false;
    Fragment FFragment;   // the selected fragment in file pixels
    bool FFragmentEnlarged = false; // it fills the window, selected on an enlarged view
    SelectionDrag FDrag;  // the selection being dragged over the picture
    bool FDragEndedByMenuButton = false; // the right press that ended a drag opens no popup menu
    QString FFileName;
    QString FOpening; // the file whose picture is being built by an open

    ImageView* Image1 = nullptr;
    QStringList FParams;
    bool FActivated = false;
    bool FBusy = false;           // a request is running
    bool FStopLoad = false;       // the running load stops at its next row
    bool FOnlyViews = false;      // the running request and the waiting one only read views
    bool FCloseRequested = false; // closing waits for the running request
    std::function<void()> FPending;
    int FProgressPercent = -1; // the percentage shown during a fitting load
    QSize FStoredSize;         // outer size from the settings, until the window manager's frame is known
    ::View FView;              // what the display shows
    ::View FTarget;            // the view asked for last; FView once it is read
    bool FExploring = false;   // FView came from a zoom, a pan, fit or 1:1
    ToneChain FTones;          // the filters run since the last load
    ::Picture FMonoHeld;       // a 1-bit picture held whole, for its views
    ::Picture FSpare;          // the view shown before, whose memory the next view's read takes
    bool FPanning = false;     // a drag with the middle button moves the picture
    QPoint FPanFrom;           // where the last move of that drag ended
    ViewStep FLastViewStep;
    std::optional<QSize> FFrame; // the frame the window was last fitted to
    bool FFollowClient = false;  // the client changed while a picture was loaded
    struct PendingZoom
    {
        QPoint At;
        double Factor;
    };
    std::optional<PendingZoom> FPendingZoom; // wheel notches that came while a picture was loaded
    // The overview (main_form_overview.cpp): read once per file, after the
    // first view of a part of the picture shows, kept until another file
    // opens or a reload.
    void CreateOverview();
    // Whether the view asked for shows part of the picture, with the option on.
    bool OverviewWanted() const;
    // Shown or hidden as wanted, with the rectangle of the view asked for.
    void UpdateOverview();
    // As UpdateOverview, reading the overview first where it is wanted and
    // has not been read: inside a request, after its view shows.
    void ShowOverview();
    void ReadOverview();
    void DropOverview();
    // A press or a drag over overview pixel Pixel: the view centred on the
    // point of the picture it stands for, at the same scale, as a move.
    void OverviewMoveTo(QPoint Pixel);
    void NOverviewClick();
    OverviewPanel* FOverview = nullptr;
    ::View FOverviewView;          // how the overview shows the picture, upright
    ::Picture FOverviewUpright;    // the overview as it was read, upright
    Orientation FOverviewTurn;     // the turn of the overview the panel shows
    bool FOverviewFailed = false;  // its read failed: the file is not read for it again
    ViewStep FLastOverviewRead;

    THelpForm* FHelp = nullptr;  // the help window, made when it is first opened

    // Turning the view (main_form_turn.cpp): the items, after the moves of
    // the view submenu; their enabled state and captions.
    void CreateTurnItems(QMenu* View);
    void UpdateTurnItems();
    void ApplyTurnLanguage();
    // Shows the picture turned by Next: a fragment as a fragment, the fitted
    // picture fitted, a view at its scale around the file pixel at its
    // centre.
    void TurnTo(Orientation Next);
    // The picture's shape as Turn shows it, for the arithmetic of views
    // (TurnedShape): FTarget's is Shape(FTurn), FView's Shape(FViewTurn).
    ImageGeometry Shape(Orientation Turn) const { return TurnedShape(FGeometry, Turn); }
    // The file pixel under pixel At of the picture as FViewTurn shows it.
    FilePixel FilePixelOf(PixelPosition At) const;
    Orientation FTurn;     // of FTarget: the turn asked for
    Orientation FViewTurn; // of FView: the turn the display shows

    // The status line (main_form_status.cpp).
    void CreateStatusLine();
    // Its items in the popup menu: the option after NTop, the copy after
    // NCopy; the shortcuts I and Ctrl+Shift+C.
    void CreateStatusItems();
    // The image view above the status line, which has its height while it
    // is shown.
    void PlaceChildren();
    // After I: the picture area follows, as on a resize.
    void ShowStatusLine();
    // Every part anew, after a change of the shown file, view or filters.
    void UpdateStatusLine();
    // The pointer at the device point At of the image view, or off it.
    void PointerMoved(QPoint At);
    void PointerLeft();
    void PointerAfterMenu();
    void ShowPointerPixel();
    // The pixel part for the device point At: empty off the picture.
    QString PixelTextAt(QPoint At);
    std::optional<PixelProbe> ReadPixel(FilePixel At);
    void NCopyPixelClick();
    TStatusLine* FStatusLine = nullptr;
    std::optional<QPoint> FPointer; // over the image view, in its device pixels
    struct ProbedPixel
    {
        FilePixel At;
        std::optional<PixelProbe> Value; // none where the file could not tell
    };
    std::optional<ProbedPixel> FProbed; // the last pixel read of the shown file: a move within it reads nothing
    PixelRead FLastPixelRead;
    std::optional<SettingsProblem> FSettingsProblem; // why the settings could not be read, said when the window shows
};

// Every modal dialog of the window goes through here.
template <class F> auto TKavelin10_MainForm::RunModal(F&& Dialog)
{
    return Dialog();
}
