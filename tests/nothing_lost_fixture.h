#pragma once

// The window when a save or the settings cannot be written: a picture shown
// and saved through the save dialog's hook, and what a failed save must
// leave (nothing_lost_test.cpp, nothing_lost_posix_test.cpp).

#include "gui_fixture.h"

#include <QAction>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

class NothingLostTest : public WindowTest
{
protected:
    // Shows a picture of 200 x 100 pixels.
    void ShowPicture()
    {
        Form->OpenImage(Write("shown.bmp", Picture(200, 100)));
        ASSERT_FALSE(Form->Picture().isNull());
    }

    // Saves the shown picture to Target.
    void SaveTo(const QString& Target)
    {
        Form->SaveDialogHook = [Target] { return Target; };
        Errors.clear();
        Form->NSave->trigger();
    }

    void SaveShownPictureTo(const QString& Target)
    {
        ASSERT_NO_FATAL_FAILURE(ShowPicture());
        SaveTo(Target);
    }

    // The save failed with a message naming Target, Target holds Before (or
    // is still missing) and nothing else was left in its folder.
    void ExpectNothingLost(const QString& Target, const QByteArray& Before, const QStringList& FolderBefore)
    {
        ASSERT_EQ(Errors.size(), 1u);
        EXPECT_TRUE(Errors[0].startsWith(QStringLiteral("Cannot write \"%1\".").arg(Target))) << Errors[0].toStdString();
        EXPECT_GT(Errors[0].size(), QStringLiteral("Cannot write \"%1\". ").arg(Target).size()) << "no reason given";
        EXPECT_EQ(QFile::exists(Target), !Before.isNull());
        EXPECT_EQ(fixture::Contents(Target), Before);
        EXPECT_EQ(QDir(QFileInfo(Target).path()).entryList(QDir::Files | QDir::Hidden), FolderBefore);
    }
};
