// The keys of the view submenu in the window: each move is the drag the
// middle button makes, each zoom a wheel notch about the centre; 2 to 8 show
// N:1; G centres a file position; none moves the whole picture, and the plain
// arrows, Home and End still step through the folder; F11 and Esc, full
// screen.

#include "gui_fixture.h"
#include "texts/texts.h"
#include "ui/qt_core.h"

#include <QAction>
#include <QMenu>
#include <QScreen>
#include <QSettings>

#include <functional>

namespace {

constexpr std::uint64_t One = std::uint64_t{1} << 16;

class WindowKeysTest : public WindowTest
{
protected:
    void Press(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier, const QString& Text = {})
    {
        QKeyEvent Event(QEvent::KeyPress, Key, Modifiers, Text);
        QApplication::sendEvent(Form.get(), &Event);
    }

    // A drag with the middle button by (Dx, Dy), in one move.
    void MiddleDrag(int Dx, int Dy)
    {
        QWidget* View = Form->View();
        const QPoint From(150, 100), To(150 + Dx, 100 + Dy);
        QTest::mousePress(View, Qt::MiddleButton, Qt::NoModifier, From);
        QMouseEvent Move(QEvent::MouseMove, QPointF(To), View->mapToGlobal(QPointF(To)), Qt::NoButton,
                         Qt::MiddleButton, Qt::NoModifier);
        QApplication::sendEvent(View, &Move);
        QTest::mouseRelease(View, Qt::MiddleButton, Qt::NoModifier, To);
    }

    // The file pixel whose colour the shown picture has at client point At.
    QPoint FilePixelAt(QPoint At) const
    {
        const QRgb C = Form->Picture().pixel(At - Form->View()->PictureRect().topLeft());
        return {qRed(C) + (qBlue(C) >> 4) * 256, qGreen(C) + (qBlue(C) & 15) * 256};
    }

    QList<QAction*> MoveItems() const
    {
        return {Form->NMoveLeft, Form->NMoveRight, Form->NMoveUp,   Form->NMoveDown, Form->NPageLeft,
                Form->NPageRight, Form->NPageUp,   Form->NPageDown, Form->NTopLeft,  Form->NBottomRight};
    }
};

// The move keys, and the drag of the middle button that each stands for, as
// a share of the view's display: a tenth, the whole of it, or past the
// picture's edges.
struct MoveKey
{
    const char* Name;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    double ShareX, ShareY;
};
constexpr double Past = 100; // a hundred views: past every edge
const MoveKey MoveKeys[] = {
    {"Shift+Left", Qt::Key_Left, Qt::ShiftModifier, 0.1, 0},
    {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier, -0.1, 0},
    {"Shift+Up", Qt::Key_Up, Qt::ShiftModifier, 0, 0.1},
    {"Shift+Down", Qt::Key_Down, Qt::ShiftModifier, 0, -0.1},
    {"Ctrl+Left", Qt::Key_Left, Qt::ControlModifier, 1, 0},
    {"Ctrl+Right", Qt::Key_Right, Qt::ControlModifier, -1, 0},
    {"Ctrl+Up", Qt::Key_Up, Qt::ControlModifier, 0, 1},
    {"Ctrl+Down", Qt::Key_Down, Qt::ControlModifier, 0, -1},
    {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, Past, Past},
    {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, -Past, -Past},
};

// Each move key makes the view that the same drag with the middle button
// makes, with the same pixels and the same reads, from a view at 1:1, a
// smoothed view the wheel zoomed, and a fragment fitted to the window.
TEST_F(WindowKeysTest, EachMoveKeyIsTheDragOfTheMiddleButton)
{
    const QString Path = Write("map.bmp", Picture(1200, 800));
    const struct
    {
        const char* Name;
        std::function<void()> Show;
    } Ways[] = {
        {"1:1", [&] { Press(Qt::Key_1, Qt::NoModifier, "1"); }},
        {"zoomed, smoothed",
         [&] {
             Form->NAnti->setChecked(true);
             for (int Notch = 0; Notch < 3; ++Notch)
                 Wheel({120, 80}, 120);
         }},
        {"fragment", [&] { Drag({50, 40}, {250, 160}); }},
    };
    for (const auto& Way : Ways)
        for (const MoveKey& Move : MoveKeys) {
            SCOPED_TRACE(std::string(Way.Name) + ", " + Move.Name);
            auto Start = [&] {
                Form->NAnti->setChecked(false);
                Form->OpenImage(Path);
                Way.Show();
                ASSERT_TRUE(Form->Exploring() || Form->FragmentShown());
            };
            Start();
            const View Before = Form->ShownView();
            Press(Move.Key, Move.Modifiers);
            const View ByKey = Form->ShownView();
            const ::Picture KeyPicture = Form->View()->Shown();
            const TKavelin10_MainForm::ViewStep KeyStep = Form->LastViewStep();
            EXPECT_NE(ByKey, Before) << "the view did not move";
            EXPECT_TRUE(KeyPicture == fixture::FreshView(*Form, ByKey));

            Start();
            MiddleDrag(static_cast<int>(Move.ShareX * Before.Display.Width),
                       static_cast<int>(Move.ShareY * Before.Display.Height));
            EXPECT_EQ(Form->ShownView(), ByKey);
            EXPECT_TRUE(Form->View()->Shown() == KeyPicture);
            EXPECT_EQ(Form->LastViewStep().Bytes, KeyStep.Bytes);
            EXPECT_EQ(Form->LastViewStep().Whole, KeyStep.Whole);
        }
    EXPECT_TRUE(Messages.empty());
    EXPECT_TRUE(Errors.empty());
}

// A tenth reads only the strip it brings in; the corners show the picture's
// own corner pixels; a whole view down shows the rows below the last one.
TEST_F(WindowKeysTest, MovesReadStripsAndReachTheCorners)
{
    OpenMap();
    Press(Qt::Key_1, Qt::NoModifier, "1");
    const QPoint Middle = FilePixelAt({150, 100});
    Press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_FALSE(Form->LastViewStep().Whole);
    EXPECT_EQ(Form->LastViewStep().Bytes, std::uint64_t(30 * 200 * 3));
    EXPECT_EQ(FilePixelAt({150, 100}), Middle + QPoint(30, 0));
    const QPoint Bottom = FilePixelAt({0, 199});
    Press(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(FilePixelAt({0, 0}), Bottom + QPoint(0, 1));
    Press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(FilePixelAt({0, 0}), QPoint(0, 0));
    Press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(FilePixelAt({299, 199}), QPoint(1199, 799));
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [map.bmp+]");
}

// Where the whole picture is shown there is nothing to move to: the move keys
// do nothing and their items are disabled, also over a small picture
// enlarged within the window. The plain arrows, Home and End step through
// the folder as they always have, on any view.
TEST_F(WindowKeysTest, MoveKeysDoNothingOnTheWholePictureAndPlainKeysStepThroughTheFolder)
{
    const QString First = Write("a.bmp", Picture(1200, 800));
    const QString Second = Write("b.bmp", Picture(100, 80));
    const QString Third = Write("c.bmp", Picture(1200, 800));
    for (const QString& Path : {First, Second}) {
        Form->OpenImage(Path);
        for (const bool Enlarged : {false, true}) {
            SCOPED_TRACE(Path.toStdString() + (Enlarged ? ", 2:1" : ", fitted"));
            if (Enlarged && Path == First)
                continue; // 2:1 shows a part of it
            if (Enlarged)
                Press(Qt::Key_2, Qt::NoModifier, "2");
            const View Whole = Form->ShownView();
            for (const MoveKey& Move : MoveKeys) {
                Press(Move.Key, Move.Modifiers);
                EXPECT_EQ(Form->ShownView(), Whole) << Move.Name;
                EXPECT_EQ(Form->FileName(), Path) << Move.Name;
            }
            Form->UpdateMenus();
            for (QAction* Item : MoveItems())
                EXPECT_FALSE(Item->isEnabled()) << Item->text().toStdString();
            EXPECT_TRUE(Form->NZoomIn->isEnabled());
            EXPECT_TRUE(Form->NZoomRatio[4]->isEnabled());
            EXPECT_TRUE(Form->NGoTo->isEnabled());
        }
    }
    // On a view of a part the items are enabled; the plain keys step.
    const struct
    {
        Qt::Key Key;
        QString Text;
        QString Expected;
    } Steps[] = {
        {Qt::Key_Right, {}, Third}, {Qt::Key_Left, {}, Second}, {Qt::Key_Home, {}, First},
        {Qt::Key_End, {}, Third},   {Qt::Key_Up, {}, Second},   {Qt::Key_Down, {}, Third},
        {Qt::Key_Home, {}, First},  {Qt::Key_Space, " ", Second},
    };
    Form->OpenImage(Second);
    for (const auto& Step : Steps) {
        Press(Qt::Key_4, Qt::NoModifier, "4"); // a part of either picture
        ASSERT_TRUE(Form->Exploring());
        Form->UpdateMenus();
        EXPECT_TRUE(Form->NMoveRight->isEnabled());
        Press(Step.Key, Qt::NoModifier, Step.Text);
        EXPECT_EQ(Form->FileName(), Step.Expected) << Step.Key;
    }
    EXPECT_TRUE(Messages.empty());
}

// Ctrl+= and Ctrl+- (and Ctrl with + on the keypad) are a wheel notch in and
// out over the middle of the view.
TEST_F(WindowKeysTest, CtrlEqualsAndMinusAreAWheelNotchAboutTheMiddle)
{
    const QString Path = OpenMap();
    for (const bool Smooth : {false, true}) {
        SCOPED_TRACE(Smooth ? "antialiasing" : "sampling");
        Form->NAnti->setChecked(Smooth);
        Form->OpenImage(Path);
        Wheel({150, 100}, 120);
        Wheel({150, 100}, 120);
        const View In = Form->ShownView();
        const ::Picture InPicture = Form->View()->Shown();
        Wheel({150, 100}, -120);
        const View Out = Form->ShownView();

        for (const Qt::KeyboardModifiers Keypad : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::KeypadModifier)}) {
            Form->OpenImage(Path);
            Press(Keypad ? Qt::Key_Plus : Qt::Key_Equal, Qt::ControlModifier | Keypad);
            Press(Keypad ? Qt::Key_Plus : Qt::Key_Equal, Qt::ControlModifier | Keypad);
            EXPECT_EQ(Form->ShownView(), In);
            EXPECT_TRUE(Form->View()->Shown() == InPicture);
            EXPECT_EQ(Form->View()->Note(), QString::fromStdString(ZoomText(In, 2)));
            Press(Qt::Key_Minus, Qt::ControlModifier | Keypad);
            EXPECT_EQ(Form->ShownView(), Out);
        }
        // Out past the fitted picture stops there, as the wheel does.
        Press(Qt::Key_Minus, Qt::ControlModifier);
        Press(Qt::Key_Minus, Qt::ControlModifier);
        EXPECT_EQ(Form->ShownView(), PartView(Form->Geometry(), WholeImage(Form->Geometry()), {300, 200}, Smooth));
    }
    // No contrast step on the way.
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [map.bmp]");
}

// 2 to 8 show N screen pixels a file pixel about the middle of the view, as
// 1 shows 1:1, read from the file as every view; the note and the file
// information say N:1.
TEST_F(WindowKeysTest, DigitsShowNScreenPixelsPerFilePixel)
{
    OpenMap();
    for (int Zoom = 2; Zoom <= MaxZoom; ++Zoom) {
        SCOPED_TRACE(Zoom);
        Press(Qt::Key_0, Qt::NoModifier, "0");
        // The keypad's digits too.
        Press(static_cast<Qt::Key>(Qt::Key_0 + Zoom), Zoom == 5 ? Qt::KeypadModifier : Qt::NoModifier,
              QString::number(Zoom));
        const View Shown = Form->ShownView();
        EXPECT_EQ(Shown.StepX, One / Zoom);
        EXPECT_FALSE(Shown.Smooth());
        EXPECT_TRUE(Form->View()->Shown() == fixture::FreshView(*Form, Shown));
        EXPECT_EQ(Form->View()->Note(), QString("%1:1").arg(Zoom));
        // The picture's middle stays in the middle.
        const QPoint Middle = FilePixelAt({150, 100});
        EXPECT_LE((Middle - QPoint(600, 400)).manhattanLength(), 2) << Middle.x() << "," << Middle.y();
        // Each file pixel N screen pixels wide: N along, the next one.
        const QPoint Left = FilePixelAt({100, 100});
        int Same = 0;
        while (FilePixelAt({100 + Same, 100}) == Left)
            ++Same;
        const int Start = 100 + Same; // the first screen pixel of the next file pixel
        int Width = 0;
        while (FilePixelAt({Start + Width, 100}) == Left + QPoint(1, 0))
            ++Width;
        EXPECT_TRUE(Width == Zoom || Width == Zoom + 1) << Width;
    }
    Messages.clear();
    Form->NInfo->trigger();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(Messages[0].Text.contains("Zoom: 8:1")) << Messages[0].Text.toStdString();

    // From a view moved away, about its own middle.
    Press(Qt::Key_1, Qt::NoModifier, "1");
    Press(Qt::Key_End, Qt::ControlModifier);
    const QPoint Corner = FilePixelAt({150, 100});
    Press(Qt::Key_3, Qt::NoModifier, "3");
    EXPECT_EQ(Form->View()->Note(), "3:1");
    EXPECT_LE((FilePixelAt({150, 100}) - Corner).manhattanLength(), 2);
    // With no picture they do nothing.
    Form->NCloseClick();
    Press(Qt::Key_4, Qt::NoModifier, "4");
    EXPECT_TRUE(Form->Picture().isNull());
    EXPECT_TRUE(Errors.empty());
}

// G asks for a file position and centres the view on it: at 1:1 from the
// fitted picture, at the zoom of any other view. A position outside the
// picture, or text that is no position, is said, and nothing moves; a
// cancelled dialog does nothing.
TEST_F(WindowKeysTest, GCentresTheViewOnAFilePosition)
{
    QStringList Typed;
    int Asked = 0;
    Form->PositionDialogHook = [&] {
        ++Asked;
        return Typed.isEmpty() ? QString() : Typed.takeFirst();
    };
    Press(Qt::Key_G, Qt::NoModifier, "g");
    EXPECT_EQ(Asked, 0) << "no picture, no dialog";
    OpenMap();

    Typed = {"600 400"};
    Press(Qt::Key_G, Qt::NoModifier, "g");
    EXPECT_EQ(Form->ShownView().StepX, One);
    EXPECT_EQ(FilePixelAt({150, 100}), QPoint(600, 400));
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [map.bmp+]");
    Press(Qt::Key_2, Qt::NoModifier, "2");
    for (const char* Position : {"300 200", " 300, 200 ", "300,200"}) {
        SCOPED_TRACE(Position);
        Typed = {Position};
        Press(Qt::Key_G, Qt::NoModifier, "g");
        EXPECT_EQ(Form->ShownView().StepX, One / 2);
        EXPECT_EQ(FilePixelAt({150, 100}), QPoint(300, 200));
        Typed = {"700 500"}; // away again
        Press(Qt::Key_G, Qt::NoModifier, "g");
        EXPECT_EQ(FilePixelAt({150, 100}), QPoint(700, 500));
    }
    // Near an edge the view stops at it, the pixel where it lies.
    Typed = {"0 799"};
    Press(Qt::Key_G, Qt::NoModifier, "g");
    EXPECT_EQ(FilePixelAt({0, 199}), QPoint(0, 799));
    EXPECT_TRUE(Messages.empty());

    const struct
    {
        const char* Text;
        const char* Said;
    } Refused[] = {
        {"1200 5",
         "The position 1200 5 lies outside the picture of 1200 x 800 pixels: x goes from 0 to 1199, y from 0 to 799."},
        {"-1 5", "The position -1 5 lies outside the picture of 1200 x 800 pixels: x goes from 0 to 1199, y from 0 to 799."},
        {"5 800", "The position 5 800 lies outside the picture of 1200 x 800 pixels: x goes from 0 to 1199, y from 0 to 799."},
        {"abc", "\"abc\" is not a position: type x and y, two whole numbers separated by a space."},
        {"12", "\"12\" is not a position: type x and y, two whole numbers separated by a space."},
        {"1 2 3", "\"1 2 3\" is not a position: type x and y, two whole numbers separated by a space."},
    };
    for (const auto& Case : Refused) {
        SCOPED_TRACE(Case.Text);
        const View Before = Form->ShownView();
        Messages.clear();
        Typed = {Case.Text};
        Press(Qt::Key_G, Qt::NoModifier, "g");
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0].Text, Case.Said);
        EXPECT_EQ(Form->ShownView(), Before);
    }
    // Cancelled: nothing.
    Messages.clear();
    const View Before = Form->ShownView();
    Typed.clear();
    Press(Qt::Key_G, Qt::NoModifier, "g");
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Form->ShownView(), Before);

    // G acts in the Russian layout too: by its physical key where the
    // platform gives it, else by the letter on it; not in upper case.
    Asked = 0;
    const struct
    {
        NativeKeyCodes Codes;
        int Key;
        Qt::KeyboardModifiers Modifiers;
        std::uint32_t ScanCode, VirtualKey;
        QString Text;
        int Asks;
    } Keys[] = {
        {NativeKeyCodes::Xkb, 0x41F /* П */, Qt::NoModifier, 42, 0x6f0, "п", 1},
        {NativeKeyCodes::Windows, 0x41F, Qt::NoModifier, 0x22, 'G', "п", 1},
        {NativeKeyCodes::None, Qt::Key_unknown, Qt::NoModifier, 0, 0, "п", 1},
        {NativeKeyCodes::None, Qt::Key_unknown, Qt::ShiftModifier, 0, 0, "П", 0},
        {NativeKeyCodes::Xkb, Qt::Key_G, Qt::ShiftModifier, 42, 0x47, "G", 0},
    };
    for (const auto& Key : Keys) {
        Asked = 0;
        Form->KeyCodes = Key.Codes;
        QKeyEvent Event(QEvent::KeyPress, Key.Key, Key.Modifiers, Key.ScanCode, Key.VirtualKey, 0, Key.Text);
        QApplication::sendEvent(Form.get(), &Event);
        EXPECT_EQ(Asked, Key.Asks) << Key.Text.toStdString() << " " << Key.ScanCode;
    }
    EXPECT_TRUE(Errors.empty());
}

// F11 fills the screen with the window, and the fitted picture follows it; a
// zoomed view keeps its scale. Esc leaves full screen, with the window's size
// and place as they were, and a second Esc ends the program. Full screen is
// not stored: the settings keep the size before it.
TEST_F(WindowKeysTest, FullScreenWithF11AndEsc)
{
    OpenMap();
    const QRect Normal = Form->geometry();
    const QRect Screen = Form->screen()->geometry();
    Press(Qt::Key_F11);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->geometry() == Screen; }, 5000))
        << Form->geometry().width() << "x" << Form->geometry().height();
    EXPECT_TRUE(Form->isFullScreen());
    Form->UpdateMenus();
    EXPECT_TRUE(Form->NFullScreen->isChecked());
    // The fitted picture fills the larger client, as after any resize.
    EXPECT_EQ(Form->ShownView(),
              PartView(Form->Geometry(), WholeImage(Form->Geometry()), ToSize(Form->ClientPixels()), false));
    EXPECT_TRUE(Form->View()->Shown() == fixture::FreshView(*Form, Form->ShownView()));
    Wheel({150, 100}, 120);
    const double Scale = Form->ShownView().Scale();

    Press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->geometry() == Normal; }, 5000))
        << Form->geometry().width() << "x" << Form->geometry().height();
    EXPECT_FALSE(Form->isFullScreen());
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(Form->ShownView().Scale(), Scale);
    EXPECT_EQ(Form->ShownView().Display, (Size{300, 200}));
    // The menu's item, as F11.
    Form->NFullScreen->trigger();
    EXPECT_TRUE(Form->isFullScreen());
    Form->NFullScreen->trigger();
    EXPECT_FALSE(Form->isFullScreen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->geometry() == Normal; }, 5000));
    Press(Qt::Key_Escape);
    EXPECT_FALSE(Form->isVisible()) << "the second Esc ends the program";

    // Closed in full screen, the window keeps the size it had before.
    NewForm();
    const QSize Outer = Form->frameGeometry().size();
    Press(Qt::Key_F11);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->geometry() == Screen; }, 5000));
    Form->close();
    QSettings Settings(SettingsPath, QSettings::IniFormat);
    EXPECT_EQ(QSize(Settings.value("width").toInt(), Settings.value("height").toInt()), Outer);
    EXPECT_EQ(Settings.value("maximazed").toInt(), 0);
    NewForm();
    EXPECT_FALSE(Form->isFullScreen());
    EXPECT_TRUE(Errors.empty());
}

// The submenu's items: their captions and keys in both languages, and the
// state that follows the picture and the view.
TEST_F(WindowKeysTest, TheViewMenuFollowsThePictureAndTheLanguage)
{
    auto Captions = [&] {
        QStringList Texts{Form->NViewMenu->title()};
        for (QAction* Item : Form->NViewMenu->actions())
            if (!Item->isSeparator())
                Texts << Item->text() + "|" + Item->shortcut().toString();
        return Texts;
    };
    const QStringList English = Captions();
    EXPECT_EQ(English, QStringList({"View",
                                    "Zoom In|Ctrl+=",
                                    "Zoom Out|Ctrl+-",
                                    "Zoom 2:1|2",
                                    "Zoom 3:1|3",
                                    "Zoom 4:1|4",
                                    "Zoom 5:1|5",
                                    "Zoom 6:1|6",
                                    "Zoom 7:1|7",
                                    "Zoom 8:1|8",
                                    "Move Left|Shift+Left",
                                    "Move Right|Shift+Right",
                                    "Move Up|Shift+Up",
                                    "Move Down|Shift+Down",
                                    "Whole View Left|Ctrl+Left",
                                    "Whole View Right|Ctrl+Right",
                                    "Whole View Up|Ctrl+Up",
                                    "Whole View Down|Ctrl+Down",
                                    "Top Left Corner|Ctrl+Home",
                                    "Bottom Right Corner|Ctrl+End",
                                    "Turn Right|Ctrl+R",
                                    "Turn Left|Ctrl+L",
                                    "Mirror Left to Right|Ctrl+M",
                                    "Go to Position...|G",
                                    "Full Screen|F11"}));
    // Beside Fit to Window and Actual Pixels.
    const QList<QAction*> Top = Form->PopupMenu1->actions();
    EXPECT_EQ(Top.indexOf(Form->NViewMenu->menuAction()), Top.indexOf(Form->NActual) + 1);
    Form->NRu->trigger();
    const QStringList Russian = Captions();
    EXPECT_EQ(Russian[0], "Вид");
    EXPECT_TRUE(Russian.contains("Масштаб 3:1|3"));
    EXPECT_TRUE(Russian.contains("Сдвинуть вправо|" + QKeySequence(Qt::SHIFT | Qt::Key_Right).toString()));
    EXPECT_TRUE(Russian.contains("Перейти к точке...|G"));
    EXPECT_TRUE(Russian.contains("Во весь экран|F11"));
    EXPECT_TRUE(Russian.contains("Повернуть вправо|Ctrl+R"));
    EXPECT_TRUE(Russian.contains("Повернуть влево|Ctrl+L"));
    EXPECT_TRUE(Russian.contains("Отразить слева направо|Ctrl+M"));
    Form->NEn->trigger();
    EXPECT_EQ(Captions(), English);

    // No picture: only full screen; a fitted one: zooms and G; a view of a
    // part: the moves too.
    Form->UpdateMenus();
    for (QAction* Item : Form->NViewMenu->actions()) {
        if (!Item->isSeparator()) {
            EXPECT_EQ(Item->isEnabled(), Item == Form->NFullScreen) << Item->text().toStdString();
        }
    }
    OpenMap();
    Form->UpdateMenus();
    for (QAction* Item : MoveItems())
        EXPECT_FALSE(Item->isEnabled()) << Item->text().toStdString();
    for (QAction* Item : {Form->NZoomIn, Form->NZoomOut, Form->NZoomRatio[2], Form->NZoomRatio[8], Form->NGoTo,
                          Form->NTurnRight, Form->NTurnLeft, Form->NMirror})
        EXPECT_TRUE(Item->isEnabled()) << Item->text().toStdString();
    Wheel({150, 100}, 120);
    Form->UpdateMenus();
    for (QAction* Item : MoveItems())
        EXPECT_TRUE(Item->isEnabled()) << Item->text().toStdString();
}

} // namespace
