// Turning the view: a quarter right (Ctrl+R), a quarter left (Ctrl+L), or
// mirrored left to right as the screen shows it (Ctrl+M). The file is never
// changed. The views are those of the turned picture (TurnedShape); each is
// read from the file as the upright view under it and turned, so that a
// turned view reads what the same view upright reads. The turn is for the
// file in view: another file opens upright, a reload keeps it.

#include "texts/texts.h"
#include "ui/guard.h"
#include "ui/main_form.h"
#include "ui/qt_core.h"

#include <QAction>
#include <QMenu>

void TKavelin10_MainForm::CreateTurnItems(QMenu* View)
{
    // With their shortcuts, so that the menu's layer takes the keys.
    const struct
    {
        QAction* TKavelin10_MainForm::*Made;
        QKeyCombination Key;
        Orientation (Orientation::*Next)() const;
    } Items[] = {
        {&TKavelin10_MainForm::NTurnRight, Qt::CTRL | Qt::Key_R, &Orientation::TurnedRight},
        {&TKavelin10_MainForm::NTurnLeft, Qt::CTRL | Qt::Key_L, &Orientation::TurnedLeft},
        {&TKavelin10_MainForm::NMirror, Qt::CTRL | Qt::Key_M, &Orientation::Mirrored},
    };
    for (const auto& Item : Items) {
        QAction* Made = View->addAction(QString());
        Made->setShortcut(QKeySequence(Item.Key));
        connect(Made, &QAction::triggered, this,
                [this, Next = Item.Next] { Guarded(this, [&] { TurnTo((FTurn.*Next)()); }); });
        this->*Item.Made = Made;
    }
}

void TKavelin10_MainForm::UpdateTurnItems()
{
    const bool Shown = !FFileName.isEmpty() && !Picture().isNull();
    for (QAction* Item : {NTurnRight, NTurnLeft, NMirror})
        Item->setEnabled(Shown);
}

void TKavelin10_MainForm::ApplyTurnLanguage()
{
    NTurnRight->setText(sTurnRight);
    NTurnLeft->setText(sTurnLeft);
    NMirror->setText(sMirror);
}

FilePixel TKavelin10_MainForm::FilePixelOf(PixelPosition At) const
{
    const PixelPosition File = UprightPixel(FViewTurn, FGeometry.Width, FGeometry.Height, At);
    return {File.X, File.Y};
}

void TKavelin10_MainForm::TurnTo(Orientation Next)
{
    if (!MayChangeView())
        return;
    if (FFragmentShown) {
        // A fragment is read again, turned, as the option A reads it again.
        if (FBusy)
            return;
        FTurn = Next;
        ZoomToSelection(FFileName, FFragment, FFragmentEnlarged);
        return;
    }
    const ImageGeometry Was = Shape(FTurn), Turned = Shape(Next);
    const Size Client = ToSize(ClientPixels());
    const bool Smooth = NAnti->isChecked() && FGeometry.BitCount != 1;
    ::View Shown;
    if (ShowsWholeFitted()) {
        Shown = PartView(Turned, WholeImage(Turned), Client, Smooth);
    } else {
        // The same scale around the middle of the file pixel at the view's
        // centre.
        constexpr std::uint64_t One = std::uint64_t{1} << 16;
        const FilePoint Middle = PositionAt(FTarget, {FTarget.Display.Width / 2, FTarget.Display.Height / 2});
        const PixelPosition File = UprightPixel(
            FTurn, FGeometry.Width, FGeometry.Height,
            {static_cast<std::int64_t>(Middle.X >> 16), Was.Height - 1 - static_cast<std::int64_t>(Middle.Y >> 16)});
        const PixelPosition There = TurnedPixel(Next, FGeometry.Width, FGeometry.Height, File);
        const FilePoint Centre{static_cast<std::uint64_t>(There.X) * One + One / 2,
                               static_cast<std::uint64_t>(Turned.Height - 1 - There.Y) * One + One / 2};
        Shown = CentredView(Turned, Client, ::ViewStep(FTarget), Smooth, Centre);
    }
    FTurn = Next;
    RequestView(Shown, true);
}
