// The view submenu: zooming about the view's centre, N:1, moving the view by
// keys, going to a file position, full screen. Every zoom is the wheel's
// (ZoomAt) and every move the middle button's (PanBy): the keys name the
// same views, in the same reads.

#include "explore/navigate.h"
#include "texts/texts.h"
#include "ui/guard.h"
#include "ui/main_form.h"
#include "ui/qt_core.h"

#include <QAction>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>

namespace {

// A file pixel as the window says it: "x y".
QString PositionText(qint64 X, qint64 Y) { return QStringLiteral("%1 %2").arg(X).arg(Y); }

} // namespace

void TKavelin10_MainForm::CreateViewMenu(QMenu* View)
{
    // Each item with its shortcut, so that the menu's layer takes the key
    // before the key table, which steps through the folder by the arrows,
    // Home and End whatever the modifiers.
    auto Item = [&](QKeySequence Key, std::function<void()> Handler) {
        QAction* Made = View->addAction(QString());
        Made->setShortcut(Key);
        connect(Made, &QAction::triggered, this, [this, Handler] { Guarded(this, Handler); });
        return Made;
    };
    // As a wheel notch over the middle of the client, where the view's
    // display is centred (notches during a load too).
    auto Middle = [this] { return QPoint(ClientPixels().width() / 2, ClientPixels().height() / 2); };
    NZoomIn = Item(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this, Middle] { ZoomAt(Middle(), 1.25); });
    // Ctrl with + on the keypad too.
    NZoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)});
    NZoomOut = Item(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this, Middle] { ZoomAt(Middle(), 1 / 1.25); });
    for (int Zoom = 2; Zoom <= MaxZoom; ++Zoom)
        NZoomRatio[Zoom] = Item(QKeySequence(Qt::Key_0 + Zoom), [this, Zoom] { ZoomToRatio(Zoom); });
    View->addSeparator();
    const struct
    {
        QAction* TKavelin10_MainForm::*Made;
        ViewMove Move;
        QKeyCombination Key;
    } Moves[] = {
        {&TKavelin10_MainForm::NMoveLeft, ViewMove::Left, Qt::SHIFT | Qt::Key_Left},
        {&TKavelin10_MainForm::NMoveRight, ViewMove::Right, Qt::SHIFT | Qt::Key_Right},
        {&TKavelin10_MainForm::NMoveUp, ViewMove::Up, Qt::SHIFT | Qt::Key_Up},
        {&TKavelin10_MainForm::NMoveDown, ViewMove::Down, Qt::SHIFT | Qt::Key_Down},
        {&TKavelin10_MainForm::NPageLeft, ViewMove::PageLeft, Qt::CTRL | Qt::Key_Left},
        {&TKavelin10_MainForm::NPageRight, ViewMove::PageRight, Qt::CTRL | Qt::Key_Right},
        {&TKavelin10_MainForm::NPageUp, ViewMove::PageUp, Qt::CTRL | Qt::Key_Up},
        {&TKavelin10_MainForm::NPageDown, ViewMove::PageDown, Qt::CTRL | Qt::Key_Down},
        {&TKavelin10_MainForm::NTopLeft, ViewMove::TopLeft, Qt::CTRL | Qt::Key_Home},
        {&TKavelin10_MainForm::NBottomRight, ViewMove::BottomRight, Qt::CTRL | Qt::Key_End},
    };
    for (const auto& Move : Moves) {
        this->*Move.Made = Item(QKeySequence(Move.Key), [this, Way = Move.Move] { MoveView(Way); });
        if (Move.Move == ViewMove::PageDown)
            View->addSeparator();
    }
    View->addSeparator();
    CreateTurnItems(View);
    View->addSeparator();
    NGoTo = Item(QKeySequence(Qt::Key_G), [this] { NGoToClick(); });
    NFullScreen = Item(QKeySequence(Qt::Key_F11), [this] { NFullScreenClick(); });
    NFullScreen->setCheckable(true);
}

void TKavelin10_MainForm::UpdateViewItems()
{
    const bool ImageOpen = !FFileName.isEmpty();
    for (QAction* Zoom : {NZoomIn, NZoomOut, NGoTo})
        Zoom->setEnabled(ImageOpen);
    for (int Zoom = 2; Zoom <= MaxZoom; ++Zoom)
        NZoomRatio[Zoom]->setEnabled(ImageOpen);
    // The moves act where the middle button would: on a view that shows a
    // part of the picture.
    const ImageGeometry G = Shape(FTurn);
    const bool Smooth = NAnti->isChecked() && G.BitCount != 1;
    const bool CanMove =
        ImageOpen && !Picture().isNull() && Movable(MovableView(FTarget, G, ToSize(ClientPixels()), Smooth), G);
    for (QAction* Move : {NMoveLeft, NMoveRight, NMoveUp, NMoveDown, NPageLeft, NPageRight, NPageUp, NPageDown,
                          NTopLeft, NBottomRight})
        Move->setEnabled(CanMove);
    NFullScreen->setChecked(isFullScreen());
    UpdateTurnItems();
}

void TKavelin10_MainForm::ApplyViewLanguage()
{
    NViewMenu->setTitle(sViewMenu);
    NZoomIn->setText(sZoomIn);
    NZoomOut->setText(sZoomOut);
    for (int Zoom = 2; Zoom <= MaxZoom; ++Zoom)
        NZoomRatio[Zoom]->setText(FormatText(sZoomRatio, QString::number(Zoom)));
    const struct
    {
        QAction* Item;
        const QString& Caption;
    } Captions[] = {
        {NMoveLeft, sMoveLeft},           {NMoveRight, sMoveRight},         {NMoveUp, sMoveUp},
        {NMoveDown, sMoveDown},           {NPageLeft, sWholeViewLeft},      {NPageRight, sWholeViewRight},
        {NPageUp, sWholeViewUp},          {NPageDown, sWholeViewDown},      {NTopLeft, sTopLeftCorner},
        {NBottomRight, sBottomRightCorner}, {NGoTo, sGoToPosition},         {NFullScreen, sFullScreen},
    };
    for (const auto& Caption : Captions)
        Caption.Item->setText(Caption.Caption);
    ApplyTurnLanguage();
}

void TKavelin10_MainForm::MoveView(ViewMove Move)
{
    if (!MayChangeView())
        return;
    const Point Drag = DragOf(Move, FTarget);
    PanBy(Drag.X, Drag.Y);
}

void TKavelin10_MainForm::ZoomToRatio(int Zoom)
{
    if (!MayChangeView())
        return;
    RequestView(ZoomRatioView(FTarget, Shape(FTurn), ToSize(ClientPixels()), Zoom));
    ShowZoomLevel();
}

void TKavelin10_MainForm::NGoToClick()
{
    // Not while a view is read: the dialog would hold the read.
    if (FBusy || !MayChangeView())
        return;
    // Positions are the file's, counted from its top left whatever the turn.
    const ImageGeometry& G = FGeometry;
    const ImageGeometry Turned = Shape(FTurn);
    // The dialog starts with the pixel in the middle of the view.
    const FilePoint Middle = PositionAt(FTarget, {FTarget.Display.Width / 2, FTarget.Display.Height / 2});
    const PixelPosition AtMiddle = UprightPixel(
        FTurn, G.Width, G.Height,
        {static_cast<std::int64_t>(Middle.X >> 16), Turned.Height - 1 - static_cast<std::int64_t>(Middle.Y >> 16)});
    const QString Shown = PositionText(AtMiddle.X, AtMiddle.Y);
    const QString Typed = RunModal([&] {
        if (PositionDialogHook)
            return PositionDialogHook();
        bool Confirmed = false;
        const QString Text = QInputDialog::getText(
            this, QStringLiteral("Kavelin"),
            FormatText(sPositionPrompt, {QString::number(G.Width - 1), QString::number(G.Height - 1)}),
            QLineEdit::Normal, Shown, &Confirmed);
        return Confirmed ? Text : QString();
    });
    // The picture may have changed while the dialog was open (G is the
    // shown one's).
    if (Typed.trimmed().isEmpty() || !MayChangeView())
        return;
    const std::optional<FilePosition> Position = ParsePosition(Typed.toStdString());
    if (!Position) {
        ShowMessageBox(FormatText(sPositionUnreadable, Typed), QMessageBox::Warning);
        return;
    }
    if (!InsidePicture(*Position, G)) {
        const QString Dimensions = QStringLiteral("%1 x %2").arg(G.Width).arg(G.Height);
        ShowMessageBox(FormatText(sPositionOutside, {PositionText(Position->X, Position->Y), Dimensions,
                                                     QString::number(G.Width - 1), QString::number(G.Height - 1)}),
                       QMessageBox::Warning);
        return;
    }
    const bool Smooth = NAnti->isChecked() && G.BitCount != 1;
    const PixelPosition There = TurnedPixel(FTurn, G.Width, G.Height, {Position->X, Position->Y});
    RequestView(PositionView(FTarget, Turned, ToSize(ClientPixels()), Smooth, {There.X, There.Y}));
    ShowZoomLevel();
}

void TKavelin10_MainForm::NFullScreenClick()
{
    // By the window's state, not the check mark, which the window manager
    // may have left behind.
    if (!isFullScreen())
        FOuterBeforeFullScreen = frameGeometry();
    // The window comes back maximized when it was; the picture follows the
    // client as on any resize.
    setWindowState(windowState() ^ Qt::WindowFullScreen);
    NFullScreen->setChecked(isFullScreen());
}

bool TKavelin10_MainForm::TakeFullScreenEscape(const QKeyEvent* Event)
{
    if (Event->key() != Qt::Key_Escape || !isFullScreen())
        return false;
    NFullScreen->trigger();
    return true;
}

QRect TKavelin10_MainForm::StoredOuterGeometry() const
{
    return isFullScreen() && FOuterBeforeFullScreen.isValid() ? FOuterBeforeFullScreen : frameGeometry();
}
