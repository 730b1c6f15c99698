#pragma once

// kavelin-render run by the tests: small BMP files of every kind, the
// display bitmap the viewer's own core builds for one (what the program must
// write), and a fixture with a folder for the files and one for what the
// program writes.

#include "programs.h"
#include "qt_fixture.h"
#include "viewer/loaders.h"
#include "viewer/view.h"

#include <QImage>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rendering {

using fixture::Outcome;

// The bytes of the file at Path; empty when it cannot be read.
std::string ReadAll(const QString& Path);

class NoProgress final : public LoadProgress
{
public:
    bool RowDone(std::int64_t, std::int64_t, bool) override { return true; }
};

// The display bitmap the core builds for Path in a client area of Client:
// the whole picture, or the fragment Zoom as a released selection loads it;
// as the window shows it.
QImage LoadInProcess(const QString& Path, QSize Client, bool Smooth, std::optional<Fragment> Zoom = {});

// Same size and the same colour at every pixel; for two indexed images with
// the same colour table also the same index.
void ExpectSamePixels(const QImage& Actual, const QImage& Expected);

// The bits per pixel of a display bitmap, by its format; 0 for another.
int DisplayBits(const QImage& Image);

// The bits per pixel of the BMP file at Path, from its header.
int FileBits(const QString& Path);

// A palette where every index has its own colour.
std::vector<QRgb> ColourfulPalette();

fixture::Bmp Picture(int W, int H, int Bits, std::function<std::uint32_t(int, int)> Pixel);
fixture::Bmp Picture24(int W, int H);
fixture::Bmp Picture8(int W, int H);
fixture::Bmp Picture1(int W, int H);

// A picture of another kind: 4 bits, run-length 8 bits, 16 bits 5-6-5, or
// 32 bits with an alpha channel that runs from transparent to opaque.
fixture::Bmp PictureOfKind(int W, int H, int Bits, std::uint32_t Compression);

class RenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        ASSERT_TRUE(FLogs.isValid());
    }

    QString PathOf(const QString& Name) const { return FDir.filePath(Name); }

    QString Write(const QString& Name, const fixture::Bmp& Spec) const
    {
        return fixture::WriteFile(PathOf(Name), fixture::Encode(Spec));
    }

    Outcome Render(const QStringList& Args) const { return fixture::RunProgram(KAVELIN_RENDER, Args, FLogs.path()); }

    QTemporaryDir FDir;
    QTemporaryDir FLogs;
};

} // namespace rendering
