// The shell around the viewer: menu state, the three layers of keys, settings,
// language switching, folder navigation and dropped files.

#include "folder/file_list.h"
#include "gui_fixture.h"
#include "texts/texts.h"
#include "ui/help_form.h"
#include "ui/shortcut_keys.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

namespace {

using ShellTest = WindowTest;

// The enabled items of the menu that depend on the picture, and whether each
// shows its image.
struct MenuState
{
    bool Save, Copy, Refresh, Close, Info, Auto, Inc, Dec, Next, Prev;
};

MenuState StateOf(const TKavelin10_MainForm& Form)
{
    return {Form.NSave->isEnabled(), Form.NCopy->isEnabled(), Form.NRefresh->isEnabled(),
            Form.NClose->isEnabled(), Form.NInfo->isEnabled(), Form.NAuto->isEnabled(),
            Form.NInc->isEnabled(),   Form.NDec->isEnabled(),   Form.NNext->isEnabled(),
            Form.NPrev->isEnabled()};
}

bool operator==(const MenuState& A, const MenuState& B)
{
    return std::memcmp(&A, &B, sizeof A) == 0;
}

TEST_F(ShellTest, MenuStateFollowsThePictureShown)
{
    const QString Mono = Write("a-mono.bmp", Picture(20, 10, 1));
    const QString Indexed = Write("b-indexed.bmp", Picture(20, 10, 8));
    const QString True = Write("c-true.bmp", Picture(20, 10, 24));
    const struct
    {
        QString Path;
        MenuState Expected;
    } Cases[] = {
        {QString(), {false, false, false, false, false, false, false, false, false, false}},
        {Mono, {true, true, true, true, true, false, false, false, true, false}},
        {Indexed, {true, true, true, true, true, true, true, true, true, true}},
        {True, {true, true, true, true, true, true, true, true, false, true}},
    };
    for (const auto& Case : Cases) {
        if (!Case.Path.isEmpty())
            Form->OpenImage(Case.Path);
        Form->UpdateMenus();
        EXPECT_TRUE(StateOf(*Form) == Case.Expected) << Case.Path.toStdString();
        for (QAction* Item : {Form->NSave, Form->NAuto, Form->NNext, Form->NPrev})
            EXPECT_EQ(Item->icon().isNull(), !Item->isEnabled()) << Item->text().toStdString();
    }
    EXPECT_TRUE(Form->NOpen->isEnabled());
    EXPECT_TRUE(Form->NRam->isEnabled());
    EXPECT_EQ(Form->NTop->text(), "Always On Top: OFF");
    EXPECT_EQ(Form->NAnti->text(), "Antialiasing: OFF");
    Form->NAnti->trigger();
    Form->UpdateMenus();
    EXPECT_EQ(Form->NAnti->text(), "Antialiasing: ON");
    EXPECT_EQ(Form->NRefresh->text(), "Reload Image\tBackspace");
    EXPECT_EQ(Form->NOpen->shortcut(), QKeySequence(Qt::Key_Enter));
}

TEST_F(ShellTest, KeysReachTheirCommandsThroughThreeLayers)
{
    int Saves = 0;
    Form->SaveDialogHook = [&] {
        ++Saves;
        return QString();
    };
    // No image: the items that need one take their keys and do nothing.
    for (auto [Key, Modifiers] : {std::pair{Qt::Key_S, Qt::NoModifier}, {Qt::Key_C, Qt::ControlModifier}})
        QTest::keyClick(Form.get(), Key, Modifiers);
    EXPECT_EQ(Saves, 0);
    Form->OpenImage(Write("a.bmp", Picture(8, 8)));
    QTest::keyClick(Form.get(), Qt::Key_S);
    EXPECT_EQ(Saves, 1);
    QKeyEvent UpperCase(QEvent::KeyPress, Qt::Key_S, Qt::ShiftModifier, "S"); // not a shortcut, no command
    QApplication::sendEvent(Form.get(), &UpperCase);
    EXPECT_EQ(Saves, 1);

    // Letters as typed in either layout; upper case does nothing.
    const struct
    {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        QString Text;
        QAction* Item;
        bool Toggles;
    } Letters[] = {
        {Qt::Key_A, Qt::NoModifier, "a", Form->NAnti, true},       // menu shortcut
        {Qt::Key_A, Qt::ShiftModifier, "a", Form->NAnti, true},    // Shift with Caps Lock types "a"
        {Qt::Key_A, Qt::ShiftModifier, "A", Form->NAnti, false},   // upper case
        {Qt::Key_unknown, Qt::NoModifier, "ф", Form->NAnti, true}, // Russian layout
        {Qt::Key_unknown, Qt::NoModifier, "в", Form->NDoAuto, true},
        {Qt::Key_unknown, Qt::NoModifier, "е", Form->NTop, true},
        {Qt::Key_unknown, Qt::NoModifier, "к", Form->NRam, true},
        {Qt::Key_I, Qt::NoModifier, "i", Form->NStatus, true},
        {Qt::Key_I, Qt::ShiftModifier, "I", Form->NStatus, false},
        {Qt::Key_unknown, Qt::NoModifier, "ш", Form->NStatus, true},
    };
    for (const auto& Letter : Letters) {
        const bool Before = Letter.Item->isChecked();
        QKeyEvent Press(QEvent::KeyPress, Letter.Key, Letter.Modifiers, Letter.Text);
        QApplication::sendEvent(Form.get(), &Press);
        EXPECT_EQ(Letter.Item->isChecked(), Letter.Toggles ? !Before : Before) << Letter.Text.toStdString();
    }
    EXPECT_TRUE(Errors.empty());
}

TEST(ShortcutKeys, LettersActByThePhysicalKey)
{
    using enum NativeKeyCodes;
    const struct
    {
        int Key;
        NativeKeyCodes Codes;
        std::uint32_t ScanCode, VirtualKey;
        int Expected;
    } Cases[] = {
        // Russian layout, X11: the XKB key code gives the US letter.
        {0x424 /* Ф */, Xkb, 38, 0, Qt::Key_A},
        {0x421 /* С */, Xkb, 54, 0, Qt::Key_C},
        {0x423 /* У */, Xkb, 26, 0, Qt::Key_E},
        {0x42B /* Ы */, Xkb, 39, 0, Qt::Key_S},
        {0x412 /* В */, Xkb, 40, 0, Qt::Key_D},
        {0x410 /* А */, Xkb, 41, 0, Qt::Key_F},
        {0x41A /* К */, Xkb, 27, 0, Qt::Key_R},
        {0x415 /* Е */, Xkb, 28, 0, Qt::Key_T},
        {0x419 /* Й */, Xkb, 24, 0, Qt::Key_Q},
        {0x42F /* Я */, Xkb, 52, 0, Qt::Key_Z},
        {0x42C /* Ь */, Xkb, 58, 0, Qt::Key_M},
        {0x3A3 /* Greek Σ */, Xkb, 39, 0, Qt::Key_S},
        {Qt::Key_unknown, Xkb, 38, 0, Qt::Key_A},
        // Keys that are no letter in the US layout stay as they are.
        {0x416 /* Ж, on ; */, Xkb, 47, 0, 0x416},
        {0x425 /* Х, on [ */, Xkb, 34, 0, 0x425},
        {0x411 /* Б, on , */, Xkb, 59, 0, 0x411},
        // Latin layouts keep their letters: AZERTY's A and Q, Dvorak's O.
        {Qt::Key_Q, Xkb, 38, 0, Qt::Key_Q},
        {Qt::Key_A, Xkb, 24, 0, Qt::Key_A},
        {Qt::Key_O, Xkb, 39, 0, Qt::Key_O},
        // Keys that type no letter keep theirs wherever they are.
        {Qt::Key_Period, Xkb, 26, 0, Qt::Key_Period}, // Dvorak's . on the US E key
        {Qt::Key_Minus, Xkb, 20, 0, Qt::Key_Minus},
        {0xC9 /* É */, Xkb, 26, 0, 0xC9},
        {Qt::Key_Escape, Xkb, 9, 0, Qt::Key_Escape},
        {Qt::Key_F3, Xkb, 69, 0, Qt::Key_F3},
        // Windows: the virtual key of a letter key is its US letter.
        {0x421 /* С */, Windows, 0x2E, 'C', Qt::Key_C},
        {0x424 /* Ф */, Windows, 0x1E, 'A', Qt::Key_A},
        {0x416 /* Ж */, Windows, 0x27, 0xBA, 0x416},
        {Qt::Key_Q, Windows, 0x1E, 'Q', Qt::Key_Q},
        // No native codes known: the key as Qt gives it.
        {0x421 /* С */, None, 54, 'C', 0x421},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(ShortcutKey(Case.Key, Case.Codes, Case.ScanCode, Case.VirtualKey), Case.Expected)
            << std::hex << Case.Key << " " << std::dec << Case.ScanCode << " " << Case.VirtualKey;

    EXPECT_EQ(NativeKeyCodesOf("xcb"), Xkb);
    EXPECT_EQ(NativeKeyCodesOf("wayland"), Xkb);
    EXPECT_EQ(NativeKeyCodesOf("wayland-egl"), Xkb);
    EXPECT_EQ(NativeKeyCodesOf("windows"), Windows);
    EXPECT_EQ(NativeKeyCodesOf("offscreen"), None);
}

TEST_F(ShellTest, ShortcutsActInAnyKeyboardLayout)
{
    Form->OpenImage(Write("a.bmp", Picture(8, 8)));
    Form->UpdateMenus();
    Form->SaveDialogHook = [] { return QString(); };
    Form->FolderDialogHook = [] { return QString(); };
    // The commands that the keys reach.
    QList<QAction*> Triggered;
    for (QAction* Item : {Form->NCopy, Form->NAuto, Form->NSave, Form->NFolder, Form->NTop, Form->NDoAuto, Form->NAnti,
                          Form->NRam, Form->NInc, Form->NDec, Form->NStatus, Form->NCopyPixel})
        QObject::connect(Item, &QAction::triggered, Form.get(), [&, Item] { Triggered << Item; });
    const struct
    {
        NativeKeyCodes Codes;
        int Key;
        Qt::KeyboardModifiers Modifiers;
        std::uint32_t ScanCode, VirtualKey;
        QString Text;
        QAction* Item; // none: no command
    } Cases[] = {
        // Russian layout on X11: Ctrl+C, and the letters with Caps Lock on.
        {NativeKeyCodes::Xkb, 0x421, Qt::ControlModifier, 54, 0x6d3, "\x03", Form->NCopy},
        {NativeKeyCodes::Xkb, 0x423, Qt::NoModifier, 26, 0x6f5, "У", Form->NAuto},
        {NativeKeyCodes::Xkb, 0x42B, Qt::NoModifier, 39, 0x6f9, "Ы", Form->NSave},
        {NativeKeyCodes::Xkb, 0x410, Qt::NoModifier, 41, 0x6e1, "А", Form->NFolder},
        {NativeKeyCodes::Xkb, 0x415, Qt::NoModifier, 28, 0x6e5, "Е", Form->NTop},
        {NativeKeyCodes::Xkb, 0x412, Qt::NoModifier, 40, 0x6f7, "В", Form->NDoAuto},
        {NativeKeyCodes::Xkb, 0x424, Qt::NoModifier, 38, 0x6e6, "Ф", Form->NAnti},
        {NativeKeyCodes::Xkb, 0x41A, Qt::NoModifier, 27, 0x6eb, "К", Form->NRam},
        {NativeKeyCodes::Xkb, 0x428, Qt::NoModifier, 31, 0x6fb, "Ш", Form->NStatus},
        // Ctrl+Shift+C copies the pixel, in either layout; Ctrl+C the picture.
        {NativeKeyCodes::Xkb, 0x421, Qt::ControlModifier | Qt::ShiftModifier, 54, 0x6f3, "\x03", Form->NCopyPixel},
        {NativeKeyCodes::Xkb, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, 54, 0x43, "\x03", Form->NCopyPixel},
        // Shift makes it no shortcut, in either layout; Shift with Caps Lock
        // types the small letter, which acts.
        {NativeKeyCodes::Xkb, 0x424, Qt::ShiftModifier, 38, 0x6e6, "Ф", nullptr},
        {NativeKeyCodes::Xkb, 0x424, Qt::ShiftModifier, 38, 0x6c6, "ф", Form->NAnti},
        {NativeKeyCodes::Xkb, Qt::Key_A, Qt::ShiftModifier, 38, 0x41, "A", nullptr},
        // AZERTY keeps its own letters: Q on the US A key is no shortcut.
        {NativeKeyCodes::Xkb, Qt::Key_Q, Qt::NoModifier, 38, 0x71, "q", nullptr},
        {NativeKeyCodes::Xkb, Qt::Key_A, Qt::NoModifier, 24, 0x61, "a", Form->NAnti},
        // Windows: the virtual key.
        {NativeKeyCodes::Windows, 0x421, Qt::ControlModifier, 0x2E, 'C', "\x03", Form->NCopy},
        {NativeKeyCodes::Windows, 0x424, Qt::NoModifier, 0x1E, 'A', "Ф", Form->NAnti},
        {NativeKeyCodes::Windows, 0x428, Qt::NoModifier, 0x17, 'I', "Ш", Form->NStatus},
        {NativeKeyCodes::Windows, 0x421, Qt::ControlModifier | Qt::ShiftModifier, 0x2E, 'C', "\x03", Form->NCopyPixel},
        // Ctrl or Alt chords never reach the typed characters.
        {NativeKeyCodes::Xkb, Qt::Key_Minus, Qt::ControlModifier, 20, 0x2d, "-", nullptr},
        {NativeKeyCodes::Xkb, Qt::Key_Equal, Qt::AltModifier, 21, 0x3d, "=", nullptr},
        {NativeKeyCodes::Xkb, Qt::Key_A, Qt::AltModifier, 38, 0x61, "a", nullptr},
        {NativeKeyCodes::Xkb, 0x424, Qt::ControlModifier, 38, 0x6c6, "ф", nullptr},
        // Without them they do.
        {NativeKeyCodes::Xkb, Qt::Key_Minus, Qt::NoModifier, 20, 0x2d, "-", Form->NDec},
        {NativeKeyCodes::Xkb, Qt::Key_Equal, Qt::NoModifier, 21, 0x3d, "=", Form->NInc},
    };
    for (const auto& Case : Cases) {
        Triggered.clear();
        QGuiApplication::clipboard()->clear();
        Form->KeyCodes = Case.Codes;
        QKeyEvent Press(QEvent::KeyPress, Case.Key, Case.Modifiers, Case.ScanCode, Case.VirtualKey, 0, Case.Text);
        QApplication::sendEvent(Form.get(), &Press);
        const QString Name = QString("%1 %2").arg(Case.Text).arg(Case.ScanCode);
        // (Autocontrast switched on runs the histogram equalization too.)
        EXPECT_TRUE(Case.Item ? Triggered.contains(Case.Item) : Triggered.isEmpty()) << Name.toStdString();
        if (Case.Item == Form->NCopy) {
            EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(8, 8));
        }
    }
    EXPECT_TRUE(Errors.empty());
    EXPECT_TRUE(Messages.empty());
}

// A copy is what other programs can take: the picture itself up to 100
// megapixels, its own pixels; a larger one (a 1-bit scan held whole) as it is
// shown, and the window says so.
TEST_F(ShellTest, ACopyIsWhatOtherProgramsCanTake)
{
    Form->OpenImage(Write("small.bmp", Picture(250, 150)));
    Form->NCopy->trigger();
    const QImage Small = QGuiApplication::clipboard()->image();
    EXPECT_EQ(Small.size(), QSize(250, 150));
    EXPECT_EQ(Small.pixel(7, 9), fixture::Pattern(7, 9));
    EXPECT_TRUE(Messages.empty());
    // Changing the picture after the copy leaves the copy as it was.
    Form->NInc->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->image().pixel(7, 9), fixture::Pattern(7, 9));

    Form->OpenImage(Write("scan.bmp", Picture(12000, 9000, 1)));
    ASSERT_EQ(Form->Picture().format(), QImage::Format_Mono);
    ASSERT_EQ(Form->Picture().size(), QSize(12000, 9000));
    Messages.clear();
    Form->NCopy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(266, 200));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, "The picture of 12000 x 9000 pixels is larger than other programs take: it was copied as "
                                "it is shown, 266 x 200 pixels.");
    EXPECT_EQ(Messages[0].Kind, QMessageBox::Information);
}

TEST_F(ShellTest, ADisabledShortcutTakesItsKey)
{
    // A file whose name is not in its folder's list of one: Next is disabled,
    // so Right does nothing, while Down and Space reach the next-image step,
    // which opens the list's only entry.
    const QString Odd = Write("z.dat", Picture(4, 4));
    const QString Listed = Write("a.bmp", Picture(6, 6));
    for (const Qt::Key Key : {Qt::Key_Down, Qt::Key_Space}) {
        Form->OpenImage(Odd);
        ASSERT_FALSE(Form->NNext->isEnabled());
        QTest::keyClick(Form.get(), Qt::Key_Right);
        EXPECT_EQ(Form->FileName(), Odd);
        QTest::keyClick(Form.get(), Key);
        EXPECT_EQ(Form->FileName(), Listed);
    }
    // Shift+Right and Ctrl+Right move the view, and take their keys where
    // the whole picture is shown and there is nothing to move to; Ctrl+Shift+Right
    // is no shortcut: it reaches the next-image step too.
    Form->OpenImage(Odd);
    QTest::keyClick(Form.get(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(Form.get(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Form->FileName(), Odd);
    QTest::keyClick(Form.get(), Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(Form->FileName(), Listed);
}

TEST_F(ShellTest, StepsThroughTheFolder)
{
    QDir(Dir.path()).mkdir("pictures");
    auto Path = [&](const char* Name) { return Dir.filePath(QString("pictures/") + Name); };
    for (const char* Name : {"img1.bmp", "img2.BMP", "img10.bmp", ".hidden.bmp"})
        fixture::WriteFile(Path(Name), fixture::Encode(Picture(4, 4)));
    Form->OpenImage(Path("img2.BMP"));
    EXPECT_EQ(FileList, QStringList({".hidden.bmp", "img1.bmp", "img2.BMP", "img10.bmp"}));
    const struct
    {
        void (TKavelin10_MainForm::*Step)();
        const char* Expected;
    } Steps[] = {
        {&TKavelin10_MainForm::NextImage, "img10.bmp"}, {&TKavelin10_MainForm::NextImage, "img10.bmp"}, // last: stays
        {&TKavelin10_MainForm::FirstImage, ".hidden.bmp"}, {&TKavelin10_MainForm::PrevImage, ".hidden.bmp"}, // first: stays
        {&TKavelin10_MainForm::NextImage, "img1.bmp"},  {&TKavelin10_MainForm::LastImage, "img10.bmp"},
        {&TKavelin10_MainForm::PrevImage, "img2.BMP"},
    };
    for (const auto& Step : Steps) {
        (Form.get()->*Step.Step)();
        EXPECT_EQ(Form->FileName(), Path(Step.Expected));
    }
    // Home and End keys.
    QTest::keyClick(Form.get(), Qt::Key_End);
    EXPECT_EQ(Form->FileName(), Path("img10.bmp"));
    QTest::keyClick(Form.get(), Qt::Key_Home);
    EXPECT_EQ(Form->FileName(), Path(".hidden.bmp"));
    // After closing, the steps do nothing.
    Form->NCloseClick();
    Form->NextImage();
    Form->LastImage();
    EXPECT_TRUE(Form->FileName().isEmpty());

    // The folder browser opens the first BMP file of the folder chosen.
    Form->FolderDialogHook = [&] { return Dir.filePath("pictures"); };
    QTest::keyClick(Form.get(), Qt::Key_F);
    EXPECT_EQ(Form->FileName(), Path(".hidden.bmp"));
    Form->FolderDialogHook = [&] { return Dir.path(); }; // no BMP file there
    Form->NFolderClick();
    EXPECT_EQ(Form->FileName(), Path(".hidden.bmp"));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(ShellTest, DroppedFilesAndFolders)
{
    QDir(Dir.path()).mkdir("folder");
    QDir(Dir.path()).mkdir("empty");
    const QString Inside = fixture::WriteFile(Dir.filePath("folder/b.bmp"), fixture::Encode(Picture(4, 4)));
    const QString First = Write("first.bmp", Picture(5, 5));
    const QString Second = Write("second.bmp", Picture(6, 6));
    const QString Text = fixture::WriteFile(Dir.filePath("notes.txt"), {'n', 'o', 't', 'e', 's', ' ', 'h', 'e', 'r', 'e',
                                                                          ' ', 'a', 'n', 'd', ' ', 'm', 'o', 'r', 'e'});
    auto Drop = [&](const QStringList& Paths) {
        QMimeData Data;
        QList<QUrl> Urls;
        for (const QString& Path : Paths)
            Urls << QUrl::fromLocalFile(Path);
        Data.setUrls(Urls);
        QDragEnterEvent Enter(QPoint(10, 10), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form.get(), &Enter);
        ASSERT_TRUE(Enter.isAccepted());
        QDropEvent Event(QPointF(10, 10), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        const QString Shown = Form->FileName();
        QApplication::sendEvent(Form.get(), &Event);
        EXPECT_TRUE(Event.isAccepted());
        // The drop returns before anything is opened or refused; the item
        // opens when the window next handles its events.
        EXPECT_EQ(Form->FileName(), Shown);
        EXPECT_TRUE(Messages.empty());
        QCoreApplication::processEvents();
    };
    const QString Before = QDir::currentPath();
    Drop({First, Second, Inside});
    EXPECT_EQ(Form->FileName(), First);
    Drop({Dir.filePath("folder")});
    EXPECT_EQ(Form->FileName(), Inside);
    Drop({Dir.filePath("empty")});
    EXPECT_EQ(Form->FileName(), Inside);
    EXPECT_TRUE(Messages.empty());
    Drop({Text});
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, "\"notes.txt\" is not valid BMP file.");
    EXPECT_EQ(Form->FileName(), Inside);
    EXPECT_EQ(QDir::currentPath(), Before);
}

TEST_F(ShellTest, SwitchingLanguageAndBackRestoresEveryCaption)
{
    auto Captions = [&] {
        Form->UpdateMenus();
        QStringList Texts;
        for (QAction* Item : Form->PopupMenu1->actions())
            Texts << Item->text() + "|" + Item->shortcut().toString();
        for (QMenu* Menu : {Form->NFilter, Form->NTools, Form->NLang})
            for (QAction* Item : Menu->actions())
                Texts << Item->text();
        return Texts;
    };
    const QStringList English = Captions();
    EXPECT_TRUE(English.contains("Increase Contrast\t+"));
    Form->NRu->trigger();
    EXPECT_TRUE(Form->NRu->isChecked());
    EXPECT_FALSE(Form->NEn->isChecked());
    const QStringList Russian = Captions();
    EXPECT_TRUE(Russian.contains("Сглаживание: Выкл.")) << Russian.join(", ").toStdString();
    EXPECT_TRUE(Russian.contains("Открыть изображение...|" + QKeySequence(Qt::Key_Enter).toString()));
    // A message after the switch is in the new language.
    Form->OpenImage(Dir.filePath("gone.bmp"));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, "Файл \"gone.bmp\" не найден.");
    // Clicking the checked item keeps it checked.
    Form->NRu->trigger();
    EXPECT_TRUE(Form->NRu->isChecked());
    Form->NEn->trigger();
    EXPECT_EQ(Captions(), English);
    EXPECT_EQ(sOpenFilter, "Windows Bitmap (*.bmp)|*.bmp|All Files (*.*)|*.*");
}

// Qt's own texts follow the interface language: in Russian the buttons of
// a message box and the labels of a file dialog are Russian, back in
// English they are English again; a window that starts in Russian has them
// at once.
TEST_F(ShellTest, QtsOwnTextsFollowTheInterfaceLanguage)
{
    auto QtTexts = [] {
        QMessageBox Box(QMessageBox::Question, "Kavelin", "?", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QFileDialog Dialog;
        Dialog.setOption(QFileDialog::DontUseNativeDialog);
        return QStringList{Box.button(QMessageBox::Yes)->text(), Box.button(QMessageBox::No)->text(),
                           Box.button(QMessageBox::Cancel)->text(), Dialog.labelText(QFileDialog::LookIn),
                           Dialog.labelText(QFileDialog::Accept)};
    };
    const QStringList English{"&Yes", "&No", "Cancel", "Look in:", "&Open"};
    const QStringList Russian{QString::fromUtf8("&Да"), QString::fromUtf8("&Нет"), QString::fromUtf8("Отмена"),
                              QString::fromUtf8("Перейти к:"), QString::fromUtf8("&Открыть")};
    EXPECT_EQ(QtTexts(), English);
    Form->NRu->trigger();
    EXPECT_EQ(QtTexts(), Russian);
    Form->NRu->trigger(); // the checked item again
    EXPECT_EQ(QtTexts(), Russian);
    Form->NEn->trigger();
    EXPECT_EQ(QtTexts(), English);

    // The language a window starts in, from the settings.
    Form->NRu->trigger();
    NewForm();
    ASSERT_TRUE(Form->NRu->isChecked());
    EXPECT_EQ(QtTexts(), Russian);
    Form->NEn->trigger();
    NewForm();
    EXPECT_EQ(QtTexts(), English);
}

// The help is a window of the program, in the interface language: F1 and the
// menu's item open it (one window, brought back when opened again), and
// nothing is handed to the desktop; a switch of language shows in it at
// once; Esc closes it and leaves the picture's window open.
TEST_F(ShellTest, HelpIsAWindowOfTheProgramInTheInterfaceLanguage)
{
    std::vector<QUrl> Handed;
    SetOpenUrlHook([&](const QUrl& Url) { Handed.push_back(Url); });
    auto Help = [&] { return Form->findChild<THelpForm*>(); };
    auto Text = [&] { return Help()->findChild<QTextBrowser*>()->toPlainText(); };
    ASSERT_EQ(Help(), nullptr);

    QTest::keyClick(Form.get(), Qt::Key_F1);
    ASSERT_NE(Help(), nullptr);
    EXPECT_TRUE(Help()->isVisible());
    EXPECT_FALSE(Help()->isModal());
    EXPECT_EQ(Help()->windowTitle(), "Kavelin Help");
    // What the keys, the mouse and the wheel do, and the files it reads.
    for (const char* Phrase : {"Keys", "open the first BMP file of a folder", "F3", "file information", "Mouse",
                             "zoom in or out about the pointer", "Middle button, drag", "RLE8 and RLE4",
                             "124 bytes", "Exploring a picture", "kavelin-render --view"})
        EXPECT_TRUE(Text().contains(Phrase)) << Phrase;

    Form->NRu->trigger();
    EXPECT_EQ(Help()->windowTitle(), "Справка Kavelin");
    for (const char* Phrase : {"Клавиши", "открыть первый BMP файл папки", "Мышь", "Колесо", "RLE8 и RLE4"})
        EXPECT_TRUE(Text().contains(QString::fromUtf8(Phrase))) << Phrase;
    EXPECT_FALSE(Text().contains("Mouse"));

    // Esc reaches the window through its text, which has the focus.
    QTest::keyClick(Help()->findChild<QTextBrowser*>(), Qt::Key_Escape);
    EXPECT_FALSE(Help()->isVisible());
    EXPECT_TRUE(Form->isVisible());

    Form->NEn->trigger();
    Form->NHelp->trigger();
    EXPECT_TRUE(Help()->isVisible());
    EXPECT_EQ(Help()->windowTitle(), "Kavelin Help");
    EXPECT_TRUE(Text().contains("Keys"));
    QTest::keyClick(Form.get(), Qt::Key_F1);
    EXPECT_EQ(Form->findChildren<THelpForm*>().size(), 1);
    EXPECT_TRUE(Handed.empty());
    EXPECT_TRUE(Messages.empty());
    EXPECT_TRUE(Errors.empty());
    SetOpenUrlHook(nullptr);
}

// The help's text is built from the table: lines with a tab are the rows of
// a table, the others paragraphs, and every text shows as it is written.
TEST_F(ShellTest, HelpShowsItsEntriesAsWritten)
{
    sHelpIntro = "1 < 2 & <b>not bold</b>";
    sHelpKeys = "K1\tone\n\rK2\ttwo & more\n\rafter the table";
    QTextDocument Document;
    Document.setHtml(HelpHtml());
    const QString Plain = Document.toPlainText();
    EXPECT_TRUE(Plain.contains("1 < 2 & <b>not bold</b>"));
    EXPECT_TRUE(Plain.contains("after the table"));
    std::vector<QTextTable*> Tables;
    for (QTextFrame* Frame : Document.rootFrame()->childFrames())
        if (auto* Table = qobject_cast<QTextTable*>(Frame))
            Tables.push_back(Table);
    ASSERT_EQ(Tables.size(), 3u); // the files it reads, the keys, the mouse
    QTextTable* Keys = Tables[1];
    EXPECT_EQ(Keys->rows(), 2);
    EXPECT_EQ(Keys->columns(), 2);
    auto Cell = [&](int Row, int Column) {
        const QTextTableCell Found = Keys->cellAt(Row, Column);
        QTextCursor From = Found.firstCursorPosition();
        From.setPosition(Found.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return From.selectedText();
    };
    EXPECT_EQ(Cell(1, 0), "K2");
    EXPECT_EQ(Cell(1, 1), "two & more");
    SetEnglishTexts();
}

// The settings file as the window leaves it.
QMap<QString, QString> StoredValues(const QString& Path)
{
    QSettings Settings(Path, QSettings::IniFormat);
    QMap<QString, QString> Values;
    for (const QString& Key : Settings.allKeys())
        Values[Key] = Settings.value(Key).toString();
    return Values;
}

void Store(const QString& Path, const QMap<QString, QVariant>& Values)
{
    QFile::remove(Path);
    QSettings Settings(Path, QSettings::IniFormat);
    for (auto It = Values.begin(); It != Values.end(); ++It)
        Settings.setValue(It.key(), It.value());
}

TEST_F(ShellTest, SettingsRoundTrip)
{
    Form->NAnti->trigger();
    Form->NDoAuto->trigger();
    Form->NRu->trigger();
    Form->NStatus->trigger();
    Form->NOverview->trigger(); // on by default: off
    Form->FInitialDir = Dir.path() + "/";
    Form->resize(400, 250);
    const QSize Outer = Form->frameGeometry().size();
    Form->close();
    const QMap<QString, QString> Values = StoredValues(SettingsPath);
    EXPECT_EQ(Values.keys(), QStringList({"background", "doauto", "en", "height", "initialdir", "left", "maximazed",
                                          "optimize", "overview", "ru", "smooth", "statusline", "stayontop", "top",
                                          "width"}));
    EXPECT_EQ(Values["overview"], "0");
    EXPECT_EQ(Values["background"], "0");
    EXPECT_EQ(Values["smooth"], "1");
    EXPECT_EQ(Values["statusline"], "0");
    EXPECT_EQ(Values["doauto"], "1");
    EXPECT_EQ(Values["optimize"], "0");
    EXPECT_EQ(Values["ru"], "1");
    EXPECT_EQ(Values["en"], "0");
    EXPECT_EQ(Values["maximazed"], "0");
    EXPECT_EQ(Values["stayontop"], "0");
    EXPECT_EQ(Values["initialdir"], Dir.path()); // the final delimiter dropped
    EXPECT_EQ(Values["width"], QString::number(Outer.width()));
    EXPECT_EQ(Values["height"], QString::number(Outer.height()));

    NewForm();
    EXPECT_TRUE(Form->NAnti->isChecked());
    EXPECT_TRUE(Form->NDoAuto->isChecked());
    EXPECT_FALSE(Form->NRam->isChecked());
    EXPECT_FALSE(Form->NOverview->isChecked());
    EXPECT_TRUE(Form->NRu->isChecked());
    EXPECT_FALSE(Form->NStatus->isChecked());
    EXPECT_EQ(Form->StatusLineHeight(), 0);
    EXPECT_EQ(Form->NOpen->text(), "Открыть изображение...");
    EXPECT_EQ(Form->FInitialDir, Dir.path());
}

TEST_F(ShellTest, SettingsEdgeCases)
{
    const struct
    {
        QMap<QString, QVariant> Stored;
        bool Russian, RuChecked, EnChecked, OnTop, Maximized, Smooth;
    } Cases[] = {
        {{}, false, false, true, false, false, false},
        {{{"stayontop", 1}}, false, false, true, true, false, false},
        {{{"maximazed", 1}}, false, false, true, false, true, false},
        {{{"ru", 1}, {"en", 0}}, true, true, false, false, false, false},
        {{{"ru", 1}, {"en", 1}}, false, false, true, false, false, false},
        {{{"ru", 0}, {"en", 0}}, false, false, false, false, false, false},
        {{{"smooth", "yes"}, {"ru", "x"}, {"width", "wide"}, {"initialdir", QStringList{"a", "b"}}},
         false, false, true, false, false, false}, // wrong types are ignored
        {{{"smooth", 7}}, false, false, true, false, false, true}, // anything but 0 is true
    };
    for (const auto& Case : Cases) {
        Form.reset();
        Store(SettingsPath, Case.Stored);
        NewForm();
        const QString Name = QStringList(Case.Stored.keys()).join(",");
        EXPECT_EQ(Form->NOpen->text(), Case.Russian ? "Открыть изображение..." : "Open Image...") << Name.toStdString();
        EXPECT_EQ(Form->NRu->isChecked(), Case.RuChecked) << Name.toStdString();
        EXPECT_EQ(Form->NEn->isChecked(), Case.EnChecked) << Name.toStdString();
        EXPECT_EQ(Form->NTop->isChecked(), Case.OnTop) << Name.toStdString();
        EXPECT_EQ(Form->windowFlags().testFlag(Qt::WindowStaysOnTopHint), Case.OnTop) << Name.toStdString();
        EXPECT_EQ(Form->isMaximized(), Case.Maximized) << Name.toStdString();
        EXPECT_EQ(Form->NAnti->isChecked(), Case.Smooth) << Name.toStdString();
        EXPECT_TRUE(Form->FInitialDir.isEmpty()) << Name.toStdString();
    }
    // Neither language checked is written back as 0 and 0.
    Form.reset();
    Store(SettingsPath, {{"ru", 0}, {"en", 0}});
    NewForm();
    Form->close();
    EXPECT_EQ(StoredValues(SettingsPath)["ru"], "0");
    EXPECT_EQ(StoredValues(SettingsPath)["en"], "0");

    // The stored size survives, the stored place does not: the window is
    // placed by the program at its first show.
    Form.reset();
    Store(SettingsPath, {{"left", 10}, {"top", 10}, {"width", 800}, {"height", 600}});
    NewForm();
    EXPECT_EQ(Form->frameGeometry().size(), QSize(800, 600));
    // A root folder is written back as it is.
    Form->FInitialDir = "/";
    Form->close();
    EXPECT_EQ(StoredValues(SettingsPath)["initialdir"], "/");
}

// A stored size is kept, as it is read, between the smallest window and the
// screen's available area.
TEST_F(ShellTest, StoredSizesAreKeptBetweenTheSmallestWindowAndTheScreen)
{
    const QSize Screen = Form->screen()->availableGeometry().size(); // the offscreen screen: 1 device pixel a pixel
    const struct
    {
        int Width, Height;
        QSize Shown;
    } Cases[] = {
        {INT_MIN, 300, {150, 300}},
        {-2, 300, {150, 300}},
        {0, 0, {150, 150}},
        {INT_MAX, 300, {Screen.width(), 300}},
        {400, INT_MAX, {400, Screen.height()}},
        {400, INT_MIN, {400, 150}},
        {Screen.width() + 1, Screen.height() + 1, Screen},
        {420, 310, {420, 310}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::to_string(Case.Width) + " x " + std::to_string(Case.Height));
        Form.reset();
        Store(SettingsPath, {{"width", Case.Width}, {"height", Case.Height}});
        NewForm();
        EXPECT_EQ(Form->frameGeometry().size(), Case.Shown);
    }
}

TEST_F(ShellTest, AnUnwritableSettingsStoreDoesNotKeepTheWindowOpen)
{
    QDir(Dir.path()).mkdir("settings-is-a-folder.ini");
    TKavelin10_MainForm::SetSettingsFile(Dir.filePath("settings-is-a-folder.ini"));
    NewForm();
    Form->close();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_TRUE(Errors.empty());
}

} // namespace
