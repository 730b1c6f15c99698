#pragma once

// A main window under the offscreen platform, with its settings in a
// temporary folder and the modal boxes and dialogs replaced by hooks.

#include "folder/paths.h"
#include "qt_fixture.h"
#include "ui/guard.h"
#include "ui/image_view.h"
#include "ui/main_form.h"
#include "viewer/row_source.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// A box the window showed: its text, kind, buttons and default button.
using ShownMessage = MessageBoxContent;

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        SettingsPath = Dir.filePath("settings.ini");
        TKavelin10_MainForm::SetSettingsFile(SettingsPath);
        SetErrorBoxHook([this](const QString& Text) { Errors.push_back(Text); });
        NewForm();
    }
    void TearDown() override
    {
        Form.reset();
        SetErrorBoxHook(nullptr);
    }

    // A new window (the old one is closed first, which saves the settings).
    void NewForm(QStringList Params = {})
    {
        if (Form)
            Form->close();
        Form.reset();
        Form = std::make_unique<TKavelin10_MainForm>(std::move(Params));
        Form->MessageBoxHook = [this](const ShownMessage& Box) {
            Messages.push_back(Box);
            return Answers.empty() ? Box.Default : Answers.takeFirst();
        };
        ResizePictureArea(Client);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }

    // The window sized so that its picture area, above the status line, is
    // Area (logical pixels).
    void ResizePictureArea(QSize Area) { Form->resize(Area.width(), Area.height() + Form->StatusLineHeight()); }

    QString Write(const QString& Name, const fixture::Bmp& Spec)
    {
        return fixture::WriteFile(Dir.filePath(Name), fixture::Encode(Spec));
    }
    static fixture::Bmp Picture(int W, int H, int Bits = 24)
    {
        fixture::Bmp Spec;
        Spec.Width = W;
        Spec.Height = H;
        Spec.Bits = Bits;
        if (Bits == 24)
            Spec.Pixel = [](int X, int Y) { return fixture::Pattern(X, Y); };
        else
            Spec.Pixel = [Bits](int X, int Y) { return static_cast<std::uint32_t>((X + Y) % (Bits == 8 ? 256 : 2)); };
        return Spec;
    }

    // A 32-bit picture whose alpha runs from transparent (left) to opaque,
    // in a file with a 108-byte header and bit fields.
    static fixture::Bmp WithAlpha(int W, int H)
    {
        fixture::Bmp Spec;
        Spec.Width = W;
        Spec.Height = H;
        Spec.Bits = 32;
        Spec.InfoSize = 108;
        Spec.Compression = 3;
        Spec.Masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
        Spec.Pixel = [W](int X, int Y) {
            return static_cast<std::uint32_t>(X * 255 / (W - 1)) << 24 | (fixture::Pattern(X, Y) & 0xFFFFFF);
        };
        return Spec;
    }

    // A wheel turn of Delta (120 a notch) over the image view at At.
    void Wheel(QPoint At, int Delta)
    {
        QWheelEvent Event(At, Form->View()->mapToGlobal(At), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(Form->View(), &Event);
    }

    // A drag from From to To on the image view, with the left button.
    void Drag(QPoint From, QPoint To)
    {
        QWidget* View = Form->View();
        QTest::mousePress(View, Qt::LeftButton, Qt::NoModifier, From);
        QTest::mouseMove(View, (From + To) / 2);
        QTest::mouseMove(View, To);
        QTest::mouseRelease(View, Qt::LeftButton, Qt::NoModifier, To);
    }

    // A picture of 1200 x 800 pixels, each of its own colour, opened and
    // fitted into the 300 x 200 client at a quarter.
    QString OpenMap()
    {
        const QString Path = Write("map.bmp", Picture(1200, 800));
        Form->OpenImage(Path);
        EXPECT_EQ(Form->Picture().size(), QSize(300, 200));
        return Path;
    }

    QTemporaryDir Dir;
    QString SettingsPath;
    QSize Client{300, 200};
    std::unique_ptr<TKavelin10_MainForm> Form;
    std::vector<ShownMessage> Messages;
    // The buttons pressed in the boxes that come, in turn; past them, each
    // box's default button (as Enter presses it).
    QList<QMessageBox::StandardButton> Answers;
    std::vector<QString> Errors;
};

namespace fixture {

// The picture of view Shown of the file the window shows, read afresh.
inline ::Picture FreshView(const TKavelin10_MainForm& Form, const View& Shown)
{
    FileSource Source(NativePath(Form.FileName()));
    struct : LoadProgress
    {
        bool RowDone(std::int64_t, std::int64_t, bool) override { return true; }
    } Progress;
    ::Picture Display;
    StartView(Form.Geometry(), Shown, Display);
    LoadViewStrip(Form.Geometry(), Shown, {0, 0, Shown.Display.Width, Shown.Display.Height}, Source, Display, Progress);
    return Display;
}

} // namespace fixture
