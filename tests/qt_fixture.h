#pragma once

// The BMP fixture for the tests of the window and the programs, with Qt's
// texts for paths and for what a failing test prints.

#include "bmp_fixture.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

// Test failures show texts as texts.
inline void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }
inline void PrintTo(const QStringList& List, std::ostream* Out) { *Out << List.join(", ").toStdString(); }

namespace fixture {

// Writes Bytes to Path; returns Path.
inline QString WriteFile(const QString& Path, const std::vector<std::uint8_t>& Bytes)
{
    WriteFile(Path.toStdString(), Bytes);
    return Path;
}

// The bytes of the file at Path; null when it cannot be read.
inline QByteArray Contents(const QString& Path)
{
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

// The main() of a test program whose tests need an application object of
// type App (QApplication, QCoreApplication). GoogleTest reads its options
// first: listing the tests, as CTest does to find them, needs no display and
// makes no application.
template <class App>
int RunTests(int argc, char* argv[])
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    App Application(argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace fixture
