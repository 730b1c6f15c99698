// The background of the picture area: what shows around a picture smaller
// than the area and behind the transparent parts of a picture with alpha.
// Its four radio items are the option; the settings keep it as "background".

#include "texts/texts.h"
#include "ui/guard.h"
#include "ui/image_view.h"
#include "ui/lazy_icon.h"
#include "ui/main_form.h"
#include "ui/overview.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QMenu>

namespace {

// Each item and the background it chooses.
struct BackgroundItem
{
    QAction* TKavelin10_MainForm::*Item;
    Background Shade;
    const QString* Caption;
};

const BackgroundItem BackgroundItems[] = {
    {&TKavelin10_MainForm::NBackGrey, Background::Grey, &sBackgroundGrey},
    {&TKavelin10_MainForm::NBackBlack, Background::Black, &sBackgroundBlack},
    {&TKavelin10_MainForm::NBackWhite, Background::White, &sBackgroundWhite},
    {&TKavelin10_MainForm::NBackChecker, Background::Checkerboard, &sBackgroundCheckerboard},
};

} // namespace

void TKavelin10_MainForm::CreateBackgroundItems(QMenu* Options)
{
    NBackground = Options->addMenu(LazyIcon(QStringLiteral(":/icons/background.svg")), QString());
    auto* Group = new QActionGroup(this);
    for (const BackgroundItem& Entry : BackgroundItems) {
        QAction* Item = NBackground->addAction(QString());
        Item->setCheckable(true);
        Group->addAction(Item);
        connect(Item, &QAction::triggered, this, [this] { Guarded(this, [this] { NBackgroundClick(); }); });
        this->*Entry.Item = Item;
    }
    NBackGrey->setChecked(true);
}

void TKavelin10_MainForm::ApplyBackgroundLanguage()
{
    NBackground->setTitle(sBackground);
    for (const BackgroundItem& Entry : BackgroundItems)
        (this->*Entry.Item)->setText(*Entry.Caption);
}

Background TKavelin10_MainForm::ChosenBackground() const
{
    for (const BackgroundItem& Entry : BackgroundItems)
        if ((this->*Entry.Item)->isChecked())
            return Entry.Shade;
    return Background::Grey;
}

void TKavelin10_MainForm::ChooseBackground(Background Shade)
{
    for (const BackgroundItem& Entry : BackgroundItems)
        if (Entry.Shade == Shade)
            (this->*Entry.Item)->setChecked(true);
    NBackgroundClick();
}

void TKavelin10_MainForm::NBackgroundClick()
{
    Image1->SetBackground(ChosenBackground());
    FOverview->SetBackground(ChosenBackground());
    update();
}

void TKavelin10_MainForm::PaintBackgroundUnderView(QPainter& Painter)
{
    // In device pixels, as the view paints: a checkerboard lies square for
    // square under the view's.
    const qreal Ratio = devicePixelRatioF();
    Painter.save();
    Painter.scale(1 / Ratio, 1 / Ratio);
    PaintBackground(Painter, QRect(QPoint(0, 0), ClientPixels()), ChosenBackground());
    Painter.restore();
}
