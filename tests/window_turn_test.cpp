// Turned views in the window: Ctrl+R, Ctrl+L and Ctrl+M turn what the screen
// shows, and everything follows the turn: the views and their moves, the
// selection's fragment, the file pixel under the pointer, G, the overview,
// Save, the file information. Every picture is fixture::Pattern's, so a grab
// tells which file pixel is where.

#include "gui_fixture.h"
#include "programs.h"
#include "ui/overview.h"
#include "ui/status_line.h"
#include "viewer/orientation.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>

namespace {

const Orientation All[] = {{0, false}, {1, false}, {2, false}, {3, false},
                           {0, true},  {1, true},  {2, true},  {3, true}};

std::string Name(Orientation O) { return std::to_string(O.Quarter * 90) + (O.Mirror ? " mirrored" : ""); }

// The file pixel whose colour fixture::Pattern gives.
QPoint FilePixelOf(QRgb C) { return {qRed(C) + (qBlue(C) >> 4) * 256, qGreen(C) + (qBlue(C) & 15) * 256}; }

class WindowTurnTest : public WindowTest
{
protected:
    void Press(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier, const QString& Text = {})
    {
        QKeyEvent Event(QEvent::KeyPress, Key, Modifiers, Text);
        QApplication::sendEvent(Form.get(), &Event);
    }
    void TurnRight() { Press(Qt::Key_R, Qt::ControlModifier); }
    void TurnLeft() { Press(Qt::Key_L, Qt::ControlModifier); }
    void Mirror() { Press(Qt::Key_M, Qt::ControlModifier); }

    // From upright to O by the keys: the mirror first, then quarter turns
    // (three of them as one to the left).
    void TurnTo(Orientation O)
    {
        if (O.Mirror)
            Mirror();
        if (O.Quarter == 3)
            TurnLeft();
        else
            for (int Q = 0; Q < O.Quarter; ++Q)
                TurnRight();
        ASSERT_EQ(Form->Turn(), O);
        ASSERT_EQ(Form->ShownTurn(), O);
    }

    // The file pixel that the shown picture shows at display pixel P, and
    // at client point At.
    QPoint Shows(QPoint P) const { return FilePixelOf(Form->Picture().pixel(P)); }
    QPoint ShowsAt(QPoint At) const { return Shows(At - Form->View()->PictureRect().topLeft()); }

    // Where the file pixel shown at display pixel P lies in the picture as O
    // turns it.
    PixelPosition TurnedAt(Orientation O, QPoint P) const
    {
        const QPoint F = Shows(P);
        return TurnedPixel(O, Form->Geometry().Width, Form->Geometry().Height, {F.x(), F.y()});
    }

    // The shown picture is the picture as O turns it at Zoom display pixels
    // a file pixel: going right on the screen goes right in the turned
    // picture, going down goes down, a file pixel every Zoom display pixels
    // (the first ones cut by the view's edge).
    void ExpectTurnedAt(Orientation O, int Zoom) const
    {
        const QImage& Shown = Form->Picture();
        const PixelPosition Origin = TurnedAt(O, {0, 0});
        int PhaseX = 0, PhaseY = 0; // display pixels of the first file pixel
        while (PhaseX < Shown.width() && TurnedAt(O, {PhaseX, 0}) == Origin)
            ++PhaseX;
        while (PhaseY < Shown.height() && TurnedAt(O, {0, PhaseY}) == Origin)
            ++PhaseY;
        ASSERT_LE(PhaseX, Zoom);
        ASSERT_LE(PhaseY, Zoom);
        for (int Y = 0; Y < Shown.height(); Y += 3)
            for (int X = 0; X < Shown.width(); X += 5) {
                const PixelPosition T = TurnedAt(O, {X, Y});
                ASSERT_EQ(T.X - Origin.X, (X + Zoom - PhaseX) / Zoom) << X << "," << Y;
                ASSERT_EQ(T.Y - Origin.Y, (Y + Zoom - PhaseY) / Zoom) << X << "," << Y;
            }
    }
};

} // namespace

// At 1:1 and at 4:1, in each of the eight orientations, the screen shows the
// picture turned: after Ctrl+R the screen's top-left shows the file's
// bottom-left, and so on; the file pixel at the view's centre stays there.
TEST_F(WindowTurnTest, TheScreenShowsThePictureTurned)
{
    for (const int Zoom : {1, 4})
        for (const Orientation O : All) {
            SCOPED_TRACE(Name(O) + " at " + std::to_string(Zoom) + ":1");
            OpenMap();
            Press(Qt::Key(Qt::Key_0 + Zoom), Qt::NoModifier, QString::number(Zoom));
            ASSERT_EQ(Form->ShownView().Scale(), Zoom);
            const QPoint Middle(Form->Picture().width() / 2, Form->Picture().height() / 2);
            const QPoint Centre = Shows(Middle);
            TurnTo(O);
            EXPECT_EQ(Form->ShownView().Scale(), Zoom);
            ExpectTurnedAt(O, Zoom);
            const QPoint Now = Shows({Form->Picture().width() / 2, Form->Picture().height() / 2});
            EXPECT_LE((Now - Centre).manhattanLength(), 2) << Now.x() << "," << Now.y();
        }
    // A corner the picture reaches: Ctrl+Home after Ctrl+R shows the file's
    // bottom-left pixel at the screen's top-left.
    OpenMap();
    Press(Qt::Key_1, Qt::NoModifier, "1");
    TurnRight();
    Press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(Shows({0, 0}), QPoint(0, 799));
    EXPECT_EQ(Shows({1, 0}), QPoint(0, 798));
    EXPECT_EQ(Shows({0, 1}), QPoint(1, 799));
}

// Turning the fitted picture fits the turned picture; turning back, or four
// times, gives the fitted picture as it was opened.
TEST_F(WindowTurnTest, TheFittedPictureTurnsFitted)
{
    OpenMap();
    const QImage Opened = Form->Picture().copy();
    TurnRight();
    // 800 x 1200 into 300 x 200.
    EXPECT_EQ(Form->Picture().size(), QSize(133, 200));
    const QPoint TopLeft = Shows({0, 0}), BottomRight = Shows({132, 199});
    EXPECT_LT(TopLeft.x(), 7);
    EXPECT_GT(TopLeft.y(), 792);
    EXPECT_GT(BottomRight.x(), 1192);
    EXPECT_LT(BottomRight.y(), 7);
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [map.bmp]");
    TurnLeft();
    EXPECT_EQ(Form->Picture(), Opened);
    for (int I = 0; I < 4; ++I)
        TurnRight();
    EXPECT_EQ(Form->Picture(), Opened);
    // Mirrored: the left and right edges change places.
    Mirror();
    EXPECT_EQ(Form->Picture().size(), Opened.size());
    EXPECT_GT(Shows({0, 0}).x(), 1195);
    EXPECT_LT(Shows({299, 0}).x(), 4);
    Mirror();
    EXPECT_EQ(Form->Picture(), Opened);
}

// The moves and the wheel act on what the screen shows: a drag with the
// middle button takes the picture with it, Shift+Right shows what lies to the
// right on the screen, a wheel notch keeps the file pixel under the pointer.
TEST_F(WindowTurnTest, MovesAndZoomsFollowTheScreen)
{
    QWidget* View = Form->View();
    for (const Orientation O : {Orientation{1, false}, Orientation{2, true}, Orientation{3, true}}) {
        SCOPED_TRACE(Name(O));
        OpenMap();
        Press(Qt::Key_2, Qt::NoModifier, "2");
        TurnTo(O);
        const QPoint At(150, 100);
        const QPoint Before = ShowsAt(At);
        QTest::mousePress(View, Qt::MiddleButton, Qt::NoModifier, At);
        QMouseEvent Move(QEvent::MouseMove, QPointF(At + QPoint(20, 10)), View->mapToGlobal(QPointF(At + QPoint(20, 10))),
                         Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
        QApplication::sendEvent(View, &Move);
        QTest::mouseRelease(View, Qt::MiddleButton, Qt::NoModifier, At + QPoint(20, 10));
        EXPECT_EQ(ShowsAt(At + QPoint(20, 10)), Before);
        const QPoint Right = ShowsAt(At + QPoint(30, 0));
        Press(Qt::Key_Right, Qt::ShiftModifier); // a tenth of 300
        EXPECT_EQ(ShowsAt(At), Right);
        const QPoint Under = ShowsAt({90, 60});
        Wheel({90, 60}, 120);
        EXPECT_GT(Form->ShownView().Scale(), 2);
        EXPECT_LE((ShowsAt({90, 60}) - Under).manhattanLength(), 1);
    }
}

// The status line gives the file pixel under the pointer, counted from the
// file's top left, whatever the turn, in fitted and zoomed views.
TEST_F(WindowTurnTest, ThePixelUnderThePointerIsTheFilesPixel)
{
    OpenMap();
    QWidget* View = Form->View();
    auto PixelAt = [&](QPoint At) {
        QTest::mouseMove(View, At);
        return Form->StatusParts()[TStatusLine::PixelPart];
    };
    for (const Orientation O : {Orientation{1, false}, Orientation{1, true}, Orientation{2, false}}) {
        SCOPED_TRACE(Name(O));
        Form->NRefresh->trigger();
        ASSERT_EQ(Form->Turn(), Orientation()); // the reload keeps the turn, which was undone below
        TurnTo(O);
        for (const char* Key : {"", "1", "3"}) {
            SCOPED_TRACE(Key);
            if (*Key)
                Press(Qt::Key(Qt::Key_0 + (*Key - '0')), Qt::NoModifier, Key);
            const QRect Shown = Form->View()->PictureRect();
            for (const QPoint At : {QPoint(2, 3), QPoint(57, 121), Shown.bottomRight() - QPoint(1, 1)}) {
                if (!Shown.contains(At))
                    continue;
                const QPoint File = ShowsAt(At);
                // At a fraction the fitted picture's sample may be the
                // neighbour of the pixel under the point.
                const QString Text = PixelAt(At);
                const QStringList Numbers = Text.section(QLatin1Char(':'), 0, 0).split(QStringLiteral(", "));
                ASSERT_EQ(Numbers.size(), 2) << Text.toStdString();
                const QPoint Said(Numbers[0].toInt(), Numbers[1].toInt());
                if (*Key)
                    EXPECT_EQ(Said, File) << At.x() << "," << At.y();
                else
                    EXPECT_LE((Said - File).manhattanLength(), 8) << At.x() << "," << At.y();
                // Its value is the file's.
                const QRgb C = fixture::Pattern(Said.x(), Said.y());
                EXPECT_TRUE(Text.endsWith(QStringLiteral("R %1 G %2 B %3").arg(qRed(C)).arg(qGreen(C)).arg(qBlue(C))))
                    << Text.toStdString();
            }
        }
        // Back upright for the next round.
        Press(Qt::Key_0, Qt::NoModifier, "0");
        while (Form->Turn().Quarter != 0)
            TurnRight();
        if (Form->Turn().Mirror)
            Mirror();
    }
}

// A selection on a turned view reads the file rectangle under the selected
// screen rectangle and shows it turned; a turn of the fragment turns it.
TEST_F(WindowTurnTest, ASelectionReadsTheFileRectangleUnderIt)
{
    for (const Orientation O : {Orientation{1, false}, Orientation{3, true}}) {
        SCOPED_TRACE(Name(O));
        OpenMap();
        Press(Qt::Key_2, Qt::NoModifier, "2");
        TurnTo(O);
        const QPoint From(61, 47), To(201, 157);
        const QPoint Corners[] = {ShowsAt(From), ShowsAt({To.x() - 1, From.y()}), ShowsAt(To - QPoint(1, 1))};
        Drag(From, To);
        ASSERT_TRUE(Form->FragmentShown());
        const QImage& Shown = Form->Picture();
        // Enlarged, as it was selected: the file pixels under the corners at
        // the corners.
        EXPECT_EQ(Shows({0, 0}), Corners[0]);
        EXPECT_EQ(Shows({Shown.width() - 1, 0}), Corners[1]);
        EXPECT_EQ(Shows({Shown.width() - 1, Shown.height() - 1}), Corners[2]);
        EXPECT_EQ(Form->windowTitle(), "Kavelin - [map.bmp+]");
        // Turned back upright, the same file rectangle, upright (filling the
        // window as it did).
        const QPoint Low(std::min(Corners[0].x(), Corners[2].x()), std::min(Corners[0].y(), Corners[2].y()));
        const QPoint High(std::max(Corners[0].x(), Corners[2].x()), std::max(Corners[0].y(), Corners[2].y()));
        if (O.Mirror)
            Mirror();
        while (Form->Turn().Quarter != 0)
            TurnRight();
        ASSERT_TRUE(Form->FragmentShown());
        EXPECT_EQ(Shows({0, 0}), Low);
        EXPECT_EQ(Shows({Form->Picture().width() - 1, Form->Picture().height() - 1}), High);
        Form->NRefresh->trigger();
    }
}

// G takes a position of the file, counted from its top left, and centres
// the view on that file pixel, however the view is turned.
TEST_F(WindowTurnTest, GoToTakesAFilePosition)
{
    OpenMap();
    Press(Qt::Key_1, Qt::NoModifier, "1");
    TurnRight();
    Mirror();
    Form->PositionDialogHook = [&] { return QStringLiteral("1000 150"); };
    Press(Qt::Key_G, Qt::NoModifier, "g");
    const QImage& Shown = Form->Picture();
    EXPECT_EQ(Shows({Shown.width() / 2, Shown.height() / 2}), QPoint(1000, 150));
    EXPECT_TRUE(Messages.empty());
    // A position of the file outside the turned picture's sides but inside
    // the file's is the file's.
    Form->PositionDialogHook = [&] { return QStringLiteral("1150 20"); };
    Press(Qt::Key_G, Qt::NoModifier, "g");
    EXPECT_TRUE(Messages.empty());
    EXPECT_LE((Shows({Shown.width() / 2, Shown.height() / 2}) - QPoint(1150, 20)).manhattanLength(), 200);
}

// A 1-bit picture turns too: held whole at its own size, its bits turned;
// larger than the window, the turned picture fitted in blends of its two
// colours.
TEST_F(WindowTurnTest, AOneBitPictureTurns)
{
    auto Ell = [](int W, int H) {
        fixture::Bmp Spec = Picture(W, H, 1);
        Spec.Pixel = [](int X, int Y) { return static_cast<std::uint32_t>(X < 5 || Y < 3); };
        return Spec;
    };
    Form->OpenImage(Write("small.bmp", Ell(40, 30)));
    const QImage Upright = Form->Picture().copy();
    ASSERT_EQ(Upright.format(), QImage::Format_Mono);
    for (const Orientation O : All) {
        SCOPED_TRACE(Name(O));
        Form->NRefresh->trigger(); // keeps the turn: undone here
        while (Form->Turn().Quarter != 0)
            TurnRight();
        if (Form->Turn().Mirror)
            Mirror();
        TurnTo(O);
        const QImage& Shown = Form->Picture();
        ASSERT_EQ(Shown.format(), QImage::Format_Mono);
        ASSERT_EQ(Shown.size(), O.Transposed() ? QSize(30, 40) : QSize(40, 30));
        for (int Y = 0; Y < Shown.height(); ++Y)
            for (int X = 0; X < Shown.width(); ++X) {
                const PixelPosition U = UprightPixel(O, 40, 30, {X, Y});
                ASSERT_EQ(Shown.pixel(X, Y), Upright.pixel(static_cast<int>(U.X), static_cast<int>(U.Y))) << X << "," << Y;
            }
    }
    // 900 x 600 into 300 x 200, turned: 133 x 200 in blends of grey; after
    // a quarter right the file's white left columns along the top, its
    // white top rows down the right edge.
    Form->OpenImage(Write("large.bmp", Ell(900, 600)));
    TurnRight();
    const QImage& Fitted = Form->Picture();
    EXPECT_EQ(Fitted.size(), QSize(133, 200));
    EXPECT_EQ(qGray(Fitted.pixel(60, 0)), 255);
    EXPECT_EQ(qGray(Fitted.pixel(60, 100)), 0);
    EXPECT_EQ(qGray(Fitted.pixel(0, 100)), 0);
    EXPECT_GT(qGray(Fitted.pixel(132, 100)), 127);
    EXPECT_EQ(qGray(Fitted.pixel(60, 199)), 0);
}

// Save writes the picture shown, turned; another file opens upright, while a
// reload keeps the turn; the file information says the turn.
TEST_F(WindowTurnTest, SaveReloadOpenAndTheFileInformationFollowTheTurn)
{
    OpenMap();
    TurnRight();
    Mirror();
    ASSERT_EQ(Form->Turn(), (Orientation{3, true}));
    const QString Saved = Dir.filePath("turned.bmp");
    Form->SaveDialogHook = [Saved] { return SaveChoice(Saved); };
    Form->NSave->trigger();
    const QImage Written(Saved);
    ASSERT_FALSE(Written.isNull());
    EXPECT_EQ(Written.size(), QSize(133, 200));
    EXPECT_EQ(Written.convertToFormat(QImage::Format_RGB32), Form->Picture().convertToFormat(QImage::Format_RGB32));
    // Turned 90 left after the mirror: the top-left shows the file's top-left.
    EXPECT_LT(Shows({0, 0}).x(), 7);
    EXPECT_LT(Shows({0, 0}).y(), 7);

    Press(Qt::Key_F3);
    ASSERT_FALSE(Messages.empty());
    EXPECT_TRUE(Messages.back().Text.contains("Turned: 90° left, mirrored")) << Messages.back().Text.toStdString();
    Form->NRu->trigger();
    Press(Qt::Key_F3);
    EXPECT_TRUE(Messages.back().Text.contains("Поворот: на 90° влево, отражено")) << Messages.back().Text.toStdString();
    Form->NEn->trigger();

    const QImage Turned = Form->Picture().copy();
    Press(Qt::Key_Backspace);
    EXPECT_EQ(Form->Turn(), (Orientation{3, true}));
    EXPECT_EQ(Form->Picture(), Turned);
    Form->OpenImage(Write("other.bmp", Picture(40, 30)));
    EXPECT_EQ(Form->Turn(), Orientation());
    EXPECT_EQ(Form->Picture().size(), QSize(40, 30));
    EXPECT_EQ(Shows({39, 0}), QPoint(39, 0));
    Press(Qt::Key_F3);
    EXPECT_FALSE(Messages.back().Text.contains("Turned")) << Messages.back().Text.toStdString();
}

// The overview shows the whole picture turned with the view's rectangle,
// turned from the small picture it read once; a click in it moves the view
// there.
TEST_F(WindowTurnTest, TheOverviewTurnsWithTheView)
{
    int Reads = 0;
    QObject::connect(Form.get(), &TKavelin10_MainForm::OverviewLoaded, Form.get(), [&] { ++Reads; });
    OpenMap();
    Press(Qt::Key_2, Qt::NoModifier, "2");
    OverviewPanel* Panel = Form->Overview();
    ASSERT_TRUE(Panel->isVisible());
    ASSERT_EQ(Reads, 1);
    const ::Picture Upright = Panel->Shown();
    for (const Orientation O : {Orientation{1, false}, Orientation{2, true}}) {
        SCOPED_TRACE(Name(O));
        if (O.Mirror)
            Mirror();
        while (Form->Turn().Quarter != O.Quarter)
            TurnRight();
        ASSERT_EQ(Form->Turn(), O);
        EXPECT_EQ(Reads, 1);
        ASSERT_TRUE(Panel->isVisible());
        EXPECT_EQ(Panel->Shown(), TurnPicture(Upright, O));
        // The rectangle's corners show the file pixels near the view's.
        const ClientRect Mark = Panel->Mark();
        const QImage& Shown = Form->Picture();
        const double Step = 1200.0 / Upright.Width();
        for (const auto& [Small, Big] : {std::pair{QPoint(Mark.Left, Mark.Top), QPoint(0, 0)},
                                         std::pair{QPoint(Mark.Right - 1, Mark.Bottom - 1),
                                                   QPoint(Shown.width() - 1, Shown.height() - 1)}}) {
            const QPoint A = FilePixelOf(Panel->Shown().Pixel(Small.x(), Small.y())), B = Shows(Big);
            EXPECT_LE(std::abs(A.x() - B.x()), 2 * Step) << A.x() << "," << A.y() << " " << B.x() << "," << B.y();
            EXPECT_LE(std::abs(A.y() - B.y()), 2 * Step) << A.x() << "," << A.y() << " " << B.x() << "," << B.y();
        }
        // A click in it centres the view on the file pixel it shows there.
        const QPoint InPanel = Panel->PictureRect().topLeft() + QPoint(3, 5);
        const QPoint P = Panel->PixelAt(InPanel);
        const QPoint There = FilePixelOf(Panel->Shown().Pixel(P.x(), P.y()));
        const QPoint InWindow = Panel->mapTo(Form.get(), InPanel);
        QTest::mousePress(Form->windowHandle(), Qt::LeftButton, Qt::NoModifier, InWindow);
        QTest::mouseRelease(Form->windowHandle(), Qt::LeftButton, Qt::NoModifier, InWindow);
        const QPoint Middle = Shows({Shown.width() / 2, Shown.height() / 2});
        EXPECT_LE(std::abs(Middle.x() - There.x()), Step) << Middle.x() << "," << Middle.y();
        EXPECT_LE(std::abs(Middle.y() - There.y()), Step) << Middle.x() << "," << Middle.y();
    }
    EXPECT_EQ(Reads, 1);
}

// kavelin-render --turn and --mirror write what the window shows turned: the
// fitted picture, sampled and smoothed, a fragment, and a view by the
// parameters its file information gives.
TEST_F(WindowTurnTest, KavelinRenderWritesWhatTheWindowShowsTurned)
{
    const QString Path = OpenMap();
    for (const bool Smooth : {false, true})
        for (const Orientation O : {Orientation{1, false}, Orientation{2, true}, Orientation{3, false}}) {
            SCOPED_TRACE(Name(O) + (Smooth ? ", smoothed" : ""));
            if (Form->NAnti->isChecked() != Smooth)
                Form->NAnti->trigger();
            Form->OpenImage(Path);
            TurnTo(O);
            QStringList Turn = {"--client", "300x200", "--turn", QString::number(O.Quarter * 90)};
            if (O.Mirror)
                Turn << "--mirror";
            if (Smooth)
                Turn << "--smooth";
            auto ExpectWritten = [&](const QStringList& More) {
                const QString Output = Dir.filePath("turned.bmp");
                QProcess Render;
                Render.start(fixture::BuiltProgram(KAVELIN_RENDER), QStringList(Turn) << More << Path << Output);
                ASSERT_TRUE(Render.waitForFinished(30000));
                ASSERT_EQ(Render.exitCode(), 0) << Render.readAllStandardError().toStdString();
                const QImage Written(Output, "BMP");
                ASSERT_EQ(Written.size(), Form->Picture().size()) << More.join(' ').toStdString();
                EXPECT_TRUE(Written.convertToFormat(QImage::Format_RGB32) ==
                            Form->Picture().convertToFormat(QImage::Format_RGB32))
                    << More.join(' ').toStdString();
            };
            ExpectWritten({});
            // A zoomed and moved view, by its parameters.
            Wheel({80, 60}, 120);
            Wheel({200, 150}, 120);
            Form->PanBy(-17, 9);
            Press(Qt::Key_F3);
            const QString Info = Messages.back().Text;
            const QString Parameters = Info.section(QStringLiteral("View (left, top, scale): "), 1).section(QLatin1Char('\n'), 0, 0);
            ASSERT_FALSE(Parameters.isEmpty()) << Info.toStdString();
            ExpectWritten({"--view", Parameters});
            // A fragment selected on the fitted picture, by its file pixels.
            Press(Qt::Key_0, Qt::NoModifier, "0");
            const QPoint Corner = Form->View()->PictureRect().topLeft();
            Drag(Corner + QPoint(10, 20), Corner + QPoint(100, 150));
            ASSERT_TRUE(Form->FragmentShown());
            const Fragment& Part = Form->ShownFragment();
            ExpectWritten({"--fragment", QStringLiteral("%1,%2,%3,%4").arg(Part.Left).arg(Part.Top).arg(Part.Right).arg(Part.Bottom)});
        }
}
