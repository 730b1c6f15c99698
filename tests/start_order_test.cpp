// What the window leaves until after its first picture: the pictures of its
// menu are read when they are first drawn, and the window's icon is set once
// the first activation has opened the command-line target. Both must look
// and behave as they did when they were made at once.

#include "gui_fixture.h"
#include "ui/lazy_icon.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QImage Drawn(const QIcon& Icon, int Side, qreal Ratio, QIcon::Mode Mode)
{
    return Icon.pixmap(QSize(Side, Side), Ratio, Mode).toImage();
}

QImage Painted(const QIcon& Icon, QRect Rect, QIcon::Mode Mode)
{
    QImage Canvas(48, 48, QImage::Format_ARGB32_Premultiplied);
    Canvas.fill(Qt::transparent);
    QPainter Painter(&Canvas);
    Icon.paint(&Painter, Rect, Qt::AlignCenter, Mode);
    Painter.end();
    return Canvas;
}

class StartOrderTest : public WindowTest
{
};

} // namespace

TEST_F(StartOrderTest, ALazyIconDrawsMeasuresAndSizesAsTheIconOfItsFile)
{
    QStringList Paths;
    for (int I = 0; I <= 25; ++I)
        Paths << QStringLiteral(":/icons/%1.svg").arg(I, 2, 10, QLatin1Char('0'));
    Paths << QStringLiteral(":/icons/background.svg") << QStringLiteral(":/kavelin.svg");
    for (const QString& Path : Paths) {
        SCOPED_TRACE(Path.toStdString());
        const QIcon Lazy = LazyIcon(Path);
        const QIcon Real(Path);
        ASSERT_FALSE(Real.isNull());
        EXPECT_FALSE(Lazy.isNull());
        for (const QIcon::Mode Mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            EXPECT_EQ(Lazy.availableSizes(Mode), Real.availableSizes(Mode));
            for (const int Side : {16, 22, 32})
                for (const qreal Ratio : {1.0, 1.5, 2.0}) {
                    SCOPED_TRACE(testing::Message() << "side " << Side << " ratio " << Ratio << " mode " << Mode);
                    const QImage Got = Drawn(Lazy, Side, Ratio, Mode);
                    ASSERT_FALSE(Got.isNull());
                    EXPECT_EQ(Got, Drawn(Real, Side, Ratio, Mode));
                    EXPECT_EQ(Got.devicePixelRatio(), Drawn(Real, Side, Ratio, Mode).devicePixelRatio());
                    EXPECT_EQ(Lazy.actualSize(QSize(Side, Side), Mode), Real.actualSize(QSize(Side, Side), Mode));
                }
            for (const QRect Rect : {QRect(0, 0, 16, 16), QRect(5, 7, 30, 20)})
                EXPECT_EQ(Painted(Lazy, Rect, Mode), Painted(Real, Rect, Mode));
        }
    }
    EXPECT_TRUE(LazyIcon(QStringLiteral(":/icons/no-such.svg")).isNull());
}

TEST_F(StartOrderTest, TheMenuItemsShowThePicturesOfTheirFiles)
{
    const struct
    {
        QAction* Item;
        QString Path;
    } Items[] = {
        {Form->NOpen, ":/icons/15.svg"},          {Form->NFolder, ":/icons/02.svg"},
        {Form->NHelp, ":/icons/16.svg"},          {Form->NExit, ":/icons/13.svg"},
        {Form->NFilter->menuAction(), ":/icons/03.svg"}, {Form->NTools->menuAction(), ":/icons/09.svg"},
        {Form->NAnti, ":/icons/17.svg"},          {Form->NBackground->menuAction(), ":/icons/background.svg"},
    };
    for (const auto& Entry : Items) {
        SCOPED_TRACE(Entry.Path.toStdString());
        ASSERT_FALSE(Entry.Item->icon().isNull());
        EXPECT_EQ(Drawn(Entry.Item->icon(), 16, 1.0, QIcon::Normal), Drawn(QIcon(Entry.Path), 16, 1.0, QIcon::Normal));
    }
    // An item whose picture follows its enabled state gets it back with a
    // picture open.
    const QString Path = Write("a.bmp", Picture(5, 4));
    Form->OpenImage(Path);
    Form->UpdateMenus();
    ASSERT_TRUE(Form->NSave->isEnabled());
    EXPECT_EQ(Drawn(Form->NSave->icon(), 16, 1.0, QIcon::Normal), Drawn(QIcon(":/icons/08.svg"), 16, 1.0, QIcon::Normal));
}

// The icon comes once the first activation has done its work: after the
// command-line target's picture shows, before a box it says something in.
TEST_F(StartOrderTest, TheWindowHasItsIconOnceTheFirstActivationHasOpenedTheTarget)
{
    const QImage Icon = Drawn(QIcon(":/kavelin.svg"), 32, 1.0, QIcon::Normal);
    const auto HasIcon = [&] {
        return !Form->windowIcon().isNull() && Drawn(Form->windowIcon(), 32, 1.0, QIcon::Normal) == Icon;
    };
    ASSERT_TRUE(QTest::qWaitFor(HasIcon)) << "with nothing to open";

    const QString Path = Write("a.bmp", Picture(6, 5));
    NewForm({Path});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->FileName() == Path; }));
    EXPECT_TRUE(QTest::qWaitFor(HasIcon)) << "after the target opened";

    Form.reset();
    Form = std::make_unique<TKavelin10_MainForm>(QStringList{Dir.filePath("gone.bmp")});
    bool IconWithBox = false;
    int Boxes = 0;
    Form->MessageBoxHook = [&](const ShownMessage& Box) {
        ++Boxes;
        IconWithBox = HasIcon();
        return Box.Default;
    };
    Form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Boxes == 1; }));
    EXPECT_TRUE(IconWithBox) << "the box of a missing target";
}
