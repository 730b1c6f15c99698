// The main window where only POSIX goes: FIFOs, sockets and devices given as
// files, and names that are no valid text, from every source.

#include "hang_guard.h"
#include "folder/file_list.h"
#include "folder/paths.h"
#include "gui_fixture.h"
#include "odd_files.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

namespace {

using MainFormTest = WindowTest;

// A FIFO, a socket or a device given as a file is refused at once, from any
// source, and the picture shown stays; so is a FIFO that took the place of a
// listed file before the step onto it.
TEST_F(MainFormTest, WhatIsNotARegularFileIsRefusedAtOnce)
{
    const QString Good = Write("good.bmp", Picture(10, 10));
    const QString Next = Write("next.bmp", Picture(10, 10));
    ASSERT_TRUE(fixture::MakeFifo(NativePath(Dir.filePath("fifo.bmp"))));
    ASSERT_TRUE(fixture::MakeSocket(NativePath(Dir.filePath("socket.bmp"))));
    ASSERT_TRUE(QFile::link("/dev/null", Dir.filePath("device.bmp")));
    const fixture::HangGuard Guard;
    Form->OpenImage(Good);
    ASSERT_EQ(FileList, QStringList({"good.bmp", "next.bmp"}));
    ASSERT_TRUE(QFile::remove(Next));
    ASSERT_TRUE(fixture::MakeFifo(NativePath(Next)));
    const struct
    {
        std::function<void()> Open;
        QString Name;
    } Cases[] = {
        {[&] { Form->OpenImage(Dir.filePath("fifo.bmp")); }, "fifo.bmp"},
        {[&] { Form->OpenImage(Dir.filePath("socket.bmp")); }, "socket.bmp"},
        {[&] { Form->OpenImage(Dir.filePath("device.bmp")); }, "device.bmp"},
        {[&] { Form->NextImage(); }, "next.bmp"},
        {[&] { Form->OpenHandedOver({Dir.filePath("fifo.bmp")}); }, "fifo.bmp"},
        {[&] {
             Form->OpenDialogHook = [&] { return Dir.filePath("fifo.bmp"); };
             Form->NOpenClick();
         },
         "fifo.bmp"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name.toStdString());
        Errors.clear();
        Messages.clear();
        Case.Open();
        ASSERT_EQ(Errors.size(), 1u);
        EXPECT_EQ(Errors[0], QString("\"%1\" is not a regular file.").arg(Case.Name));
        EXPECT_TRUE(Messages.empty());
        EXPECT_EQ(Form->FileName(), Good);
        EXPECT_EQ(Form->Picture().size(), QSize(10, 10));
        EXPECT_EQ(FileList, QStringList({"good.bmp", "next.bmp"}));
    }
    // The same from the command line.
    Errors.clear();
    NewForm({Dir.filePath("socket.bmp")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Errors.empty(); }, 10000));
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], "\"socket.bmp\" is not a regular file.");
}

// The name of a file that is no valid text reaches the window with its bytes,
// from every source, and the file opens: the caption and the information
// show U+FFFD for the byte, the folder's steps reach it and leave it, and a
// save under such a name writes those very bytes.
TEST_F(MainFormTest, ANameThatIsNoValidTextOpensFromEverySource)
{
    const QString Good = Write("a-good.bmp", Picture(5, 5));
    const fixture::BadNamedFile BadName(NativePath(Dir.path()), fixture::Encode(Picture(4, 4)));
    ASSERT_TRUE(BadName.Written());
    const QString BadPath = PathFromNative(BadName.NativePath());
    ASSERT_EQ(NativePath(BadPath), BadName.NativePath());
    const QString Shown = QString::fromUtf8("bad\uFFFD.bmp");
    auto ExpectBadShown = [&] {
        EXPECT_TRUE(Messages.empty()) << (Messages.empty() ? std::string() : Messages[0].Text.toStdString());
        EXPECT_TRUE(Errors.empty());
        EXPECT_EQ(Form->FileName(), BadPath);
        EXPECT_EQ(Form->Picture().size(), QSize(4, 4));
        EXPECT_EQ(Form->windowTitle(), "Kavelin - [" + Shown + "]");
        EXPECT_EQ(FileList, QStringList({"a-good.bmp", NamePart(BadPath)}));
    };
    auto Drop = [&](const QUrl& Url) {
        QMimeData Data;
        Data.setUrls({Url});
        QDragEnterEvent Enter(QPoint(10, 10), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form.get(), &Enter);
        QDropEvent Drop(QPointF(10, 10), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form.get(), &Drop);
        QCoreApplication::processEvents();
    };
    const struct
    {
        const char* Source;
        std::function<void()> Open;
    } Sources[] = {
        {"command line", [&] {
             NewForm({BadPath});
             ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->FileName().isEmpty(); }, 10000));
         }},
        {"hand-over", [&] { Form->OpenHandedOver({BadPath}); }},
        {"hand-over, relative", [&] {
             const QString Before = QDir::currentPath();
             QDir::setCurrent(Dir.path());
             Form->OpenHandedOver({NamePart(BadPath)});
             QDir::setCurrent(Before);
         }},
        // A drop carries the name's bytes percent-encoded.
        {"drop", [&] { Drop(QUrl::fromEncoded("file://" + QByteArray::fromStdString(BadName.NativePath()).toPercentEncoding("/"))); }},
        {"open dialog", [&] {
             Form->OpenDialogHook = [&] { return BadPath; };
             Form->NOpenClick();
         }},
        {"next file", [&] { Form->NextImage(); }},
    };
    for (const auto& S : Sources) {
        SCOPED_TRACE(S.Source);
        Form->OpenImage(Good);
        ASSERT_EQ(Form->FileName(), Good);
        Messages.clear();
        S.Open();
        ExpectBadShown();
    }
    // From there the steps go on as from any other file.
    Form->PrevImage();
    EXPECT_EQ(Form->FileName(), Good);
    Form->LastImage();
    EXPECT_EQ(Form->FileName(), BadPath);

    // The information names the file as shown and gives its size.
    Form->NInfo->trigger();
    ASSERT_EQ(Messages.size(), 1u);
    const QStringList Lines = Messages[0].Text.split("\n\r");
    EXPECT_EQ(Lines.value(0), "File name: " + Shown);
    EXPECT_EQ(Lines.value(1), "File size: " + QString::number(fixture::Encode(Picture(4, 4)).size()) + " bytes");

    // A save under a name that is no valid text writes that name's bytes.
    const QString Saved = Dir.filePath(QString("saved") + QChar(0xDCFE) + ".bmp");
    Form->SaveDialogHook = [&] { return Saved; };
    Errors.clear();
    Form->NSave->trigger();
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(::access((NativePath(Dir.path()) + "/saved\xFE.bmp").c_str(), F_OK), 0);
    EXPECT_EQ(ListBmpFiles(Dir.path()), QStringList({"a-good.bmp", NamePart(BadPath), NamePart(Saved)}));
    // The temporary folder cannot remove a name it cannot spell.
    ::unlink((NativePath(Dir.path()) + "/saved\xFE.bmp").c_str());
}

// A name that reached the window through something that read its bytes as
// text, so that it holds U+FFFD in place of them, names nothing: the window
// says that the name cannot be read, not that the file is missing.
TEST_F(MainFormTest, ANameWhoseBytesWereLostIsReportedAsSuch)
{
    const fixture::BadNamedFile BadName(NativePath(Dir.path()), fixture::Encode(Picture(4, 4)));
    ASSERT_TRUE(BadName.Written());
    const QString Lost = QString::fromStdString(BadName.Path());
    Form->OpenHandedOver({Lost});
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, QString("File name \"%1\" cannot be read.").arg(Lost));
    EXPECT_TRUE(Form->FileName().isEmpty());
}

} // namespace
