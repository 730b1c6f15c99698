// The background of the picture area: the four radio items of the options in
// both languages, the pixels painted around a picture and behind its
// transparent parts for each choice, and the choice kept with the settings.

#include "gui_fixture.h"
#include "texts/texts.h"
#include "ui/image_view.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSettings>

#include <functional>

namespace {

class BackgroundTest : public WindowTest
{
protected:
    QList<QAction*> Items() const { return {Form->NBackGrey, Form->NBackBlack, Form->NBackWhite, Form->NBackChecker}; }

    // The checked items, in menu order.
    QList<QAction*> Checked() const
    {
        QList<QAction*> On;
        for (QAction* Item : Items())
            if (Item->isChecked())
                On << Item;
        return On;
    }

    // The value the settings file holds, as text; empty when there is none.
    QString Stored(const QString& Name) const { return QSettings(SettingsPath, QSettings::IniFormat).value(Name).toString(); }
};

// The checkerboard's colour at At, its squares of 8 pixels counted from
// Origin.
QRgb Board(QPoint At, QPoint Origin)
{
    const int Squares = (At.x() - Origin.x()) / 8 + (At.y() - Origin.y()) / 8;
    return Squares % 2 ? qRgb(153, 153, 153) : qRgb(204, 204, 204);
}

TEST_F(BackgroundTest, FourRadioItemsAmongTheOptionsInBothLanguages)
{
    ASSERT_NE(Form->NBackground, nullptr);
    // The last of the options, after the language.
    const QList<QAction*> Options = Form->NTools->actions();
    ASSERT_GE(Options.size(), 2);
    EXPECT_EQ(Options.back(), Form->NBackground->menuAction());
    EXPECT_EQ(Options[Options.size() - 2], Form->NLang->menuAction());
    EXPECT_FALSE(Form->NBackground->icon().pixmap(16, 16).isNull()) << "the submenu has its picture";
    ASSERT_EQ(Form->NBackground->actions(), Items());
    QActionGroup* Group = Form->NBackGrey->actionGroup();
    ASSERT_NE(Group, nullptr);
    EXPECT_TRUE(Group->isExclusive());
    for (QAction* Item : Items()) {
        EXPECT_TRUE(Item->isCheckable());
        EXPECT_EQ(Item->actionGroup(), Group);
    }
    // Grey as designed.
    EXPECT_EQ(Checked(), QList<QAction*>{Form->NBackGrey});
    EXPECT_EQ(Form->ChosenBackground(), Background::Grey);

    const struct
    {
        QAction* TKavelin10_MainForm::*Language;
        const char* Title;
        QStringList Captions;
    } Languages[] = {
        {&TKavelin10_MainForm::NRu, "Фон", {"Серый", "Чёрный", "Белый", "Шахматная доска"}},
        {&TKavelin10_MainForm::NEn, "Background", {"Gray", "Black", "White", "Checkerboard"}},
    };
    for (const auto& Language : Languages) {
        SCOPED_TRACE(Language.Title);
        (Form.get()->*Language.Language)->trigger();
        EXPECT_EQ(Form->NBackground->title(), QString::fromUtf8(Language.Title));
        QStringList Captions;
        for (QAction* Item : Items())
            Captions << Item->text();
        EXPECT_EQ(Captions, Language.Captions);
    }

    // Choosing one unchecks the others; choosing it again keeps it; the
    // menu's update leaves the choice as it is.
    const struct
    {
        QAction* TKavelin10_MainForm::*Item;
        Background Shade;
    } Choices[] = {{&TKavelin10_MainForm::NBackWhite, Background::White},
                   {&TKavelin10_MainForm::NBackWhite, Background::White},
                   {&TKavelin10_MainForm::NBackChecker, Background::Checkerboard},
                   {&TKavelin10_MainForm::NBackBlack, Background::Black},
                   {&TKavelin10_MainForm::NBackGrey, Background::Grey}};
    for (const auto& Choice : Choices) {
        QAction* Item = Form.get()->*Choice.Item;
        SCOPED_TRACE(Item->text().toStdString());
        Item->trigger();
        Form->UpdateMenus();
        EXPECT_EQ(Checked(), QList<QAction*>{Item});
        EXPECT_EQ(Form->ChosenBackground(), Choice.Shade);
        EXPECT_EQ(Form->View()->Shade(), Choice.Shade);
    }
}

// Around a picture smaller than the window, behind its transparent left
// column, and in the window under the view while a load has hidden it: the
// grey around and the checkerboard from the picture's corner behind (the
// look as designed), black or white in both, or one checkerboard from the
// window's corner through both. The opaque column shows its colour always.
TEST_F(BackgroundTest, PaintedAroundAndBehindAPictureWithAlpha)
{
    Form->OpenImage(Write("alpha.bmp", WithAlpha(64, 40)));
    ASSERT_EQ(Form->Picture().format(), QImage::Format_ARGB32);
    const QRect Placed = Form->View()->PictureRect();
    ASSERT_EQ(Placed, QRect(118, 80, 64, 40)); // centred in the 300 x 200 client
    const QRgb Grey = qRgb(128, 128, 128), Black = qRgb(0, 0, 0), White = qRgb(255, 255, 255);
    using Colour = std::function<QRgb(QPoint)>;
    const struct
    {
        QAction* TKavelin10_MainForm::*Item;
        const char* Name;
        Colour Around, Behind;
    } Cases[] = {
        {&TKavelin10_MainForm::NBackGrey, "grey", [&](QPoint) { return Grey; },
         [&](QPoint At) { return Board(At, Placed.topLeft()); }},
        {&TKavelin10_MainForm::NBackBlack, "black", [&](QPoint) { return Black; }, [&](QPoint) { return Black; }},
        {&TKavelin10_MainForm::NBackWhite, "white", [&](QPoint) { return White; }, [&](QPoint) { return White; }},
        {&TKavelin10_MainForm::NBackChecker, "checkerboard", [](QPoint At) { return Board(At, {0, 0}); },
         [](QPoint At) { return Board(At, {0, 0}); }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        (Form.get()->*Case.Item)->trigger();
        const QImage Shot = Form->View()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(Shot.size(), QSize(300, 200));
        int Wrong = 0;
        QString First;
        auto Expect = [&](QPoint At, QRgb Want) {
            if (Shot.pixel(At) == Want)
                return;
            if (Wrong++ == 0)
                First = QString("%1,%2 is %3, not %4").arg(At.x()).arg(At.y()).arg(Shot.pixel(At), 0, 16).arg(Want, 0, 16);
        };
        for (int Y = 0; Y < Shot.height(); ++Y)
            for (int X = 0; X < Shot.width(); ++X)
                if (!Placed.contains(X, Y))
                    Expect({X, Y}, Case.Around({X, Y}));
        EXPECT_EQ(Wrong, 0) << "pixels around the picture; first: " << First.toStdString();
        Wrong = 0;
        for (int Y = Placed.top(); Y <= Placed.bottom(); ++Y) {
            Expect({Placed.left(), Y}, Case.Behind({Placed.left(), Y}));
            Expect({Placed.right(), Y}, fixture::Pattern(63, Y - Placed.top()));
        }
        EXPECT_EQ(Wrong, 0) << "pixels of the picture's first and last columns; first: " << First.toStdString();

        // While a load has hidden the view, the window shows the background.
        Form->View()->hide();
        const QImage Under = Form->grab().toImage().convertToFormat(QImage::Format_RGB32);
        Form->View()->show();
        for (const QPoint At : {QPoint(150, 100), QPoint(8, 190), QPoint(299, 24)})
            EXPECT_EQ(Under.pixel(At), Case.Around(At)) << At.x() << "," << At.y();
    }
}

// A picture wider than the window, fitted into it at a quarter: the bands
// above and below it are the background chosen, and every column of its
// first and last rows shows the file pixel the fit puts there.
TEST_F(BackgroundTest, TheBandsAroundAFittedPictureAreTheBackground)
{
    Form->OpenImage(Write("wide.bmp", Picture(1200, 200)));
    const QRect Placed = Form->View()->PictureRect();
    ASSERT_EQ(Placed, QRect(0, 75, 300, 50));
    const struct
    {
        QAction* TKavelin10_MainForm::*Item;
        const char* Name;
        std::function<QRgb(QPoint)> Around;
    } Cases[] = {
        {&TKavelin10_MainForm::NBackBlack, "black", [](QPoint) { return qRgb(0, 0, 0); }},
        {&TKavelin10_MainForm::NBackWhite, "white", [](QPoint) { return qRgb(255, 255, 255); }},
        {&TKavelin10_MainForm::NBackChecker, "checkerboard", [](QPoint At) { return Board(At, {0, 0}); }},
        {&TKavelin10_MainForm::NBackGrey, "grey", [](QPoint) { return qRgb(128, 128, 128); }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        (Form.get()->*Case.Item)->trigger();
        const QImage Shot = Form->View()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(Shot.size(), QSize(300, 200));
        int Wrong = 0;
        for (int Y = 0; Y < Shot.height(); ++Y)
            for (int X = 0; X < Shot.width(); ++X)
                if (!Placed.contains(X, Y) && Shot.pixel(X, Y) != Case.Around({X, Y}) && Wrong++ < 3)
                    ADD_FAILURE() << "around: " << X << "," << Y << " is " << std::hex << Shot.pixel(X, Y);
        // Rows are sampled from the file's bottom row up, every fourth.
        for (int X = 0; X < 300; ++X)
            for (const int Y : {Placed.top(), Placed.bottom()}) {
                const QRgb Want = fixture::Pattern(4 * X, 199 - 4 * (Placed.bottom() - Y));
                if (Shot.pixel(X, Y) != Want && Wrong++ < 3)
                    ADD_FAILURE() << "picture: " << X << "," << Y << " is " << std::hex << Shot.pixel(X, Y);
            }
        EXPECT_EQ(Wrong, 0);
    }
}

TEST_F(BackgroundTest, TheChoiceIsKeptWithTheSettings)
{
    // Each choice is written as its number and read back by the next window.
    const struct
    {
        QAction* TKavelin10_MainForm::*Item;
        const char* Stored;
    } Choices[] = {{&TKavelin10_MainForm::NBackChecker, "3"},
                   {&TKavelin10_MainForm::NBackWhite, "2"},
                   {&TKavelin10_MainForm::NBackBlack, "1"},
                   {&TKavelin10_MainForm::NBackGrey, "0"}};
    for (const auto& Choice : Choices) {
        SCOPED_TRACE(Choice.Stored);
        (Form.get()->*Choice.Item)->trigger();
        const Background Shade = Form->ChosenBackground();
        NewForm();
        EXPECT_EQ(Stored("background"), Choice.Stored);
        EXPECT_EQ(Checked(), QList<QAction*>{Form.get()->*Choice.Item});
        EXPECT_EQ(Form->View()->Shade(), Shade);
    }

    // A number that names no background, or no number, is the grey, written
    // back as 0.
    const QVariant Unknown[] = {4, -1, 99, "black", "", QStringList{"1", "2"}};
    for (const QVariant& Value : Unknown) {
        SCOPED_TRACE(Value.toString().toStdString());
        Form.reset();
        QFile::remove(SettingsPath);
        QSettings(SettingsPath, QSettings::IniFormat).setValue("background", Value);
        NewForm();
        EXPECT_EQ(Checked(), QList<QAction*>{Form->NBackGrey});
        EXPECT_EQ(Form->View()->Shade(), Background::Grey);
        Form->close();
        EXPECT_EQ(Stored("background"), "0");
    }
}

} // namespace
