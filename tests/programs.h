#pragma once

// The programs the build makes, as the tests start them: where a test finds
// one, and a run that gives its exit status and what it wrote
// (programs_posix.cpp, programs_windows.cpp).

#include <QString>
#include <QStringList>

#include <string>

namespace fixture {

// What a run of a program gave.
struct Outcome
{
    int Exit = -1; // -1: it did not end by itself (a signal, a crash, a hang)
    std::string Out;
    std::string Err;
};

// The path a test starts the built program at BuildPath by (the build's own
// path of it): that path on POSIX; on Windows the program of that name beside
// the running test program, as the build puts them together and an emulator
// may name the build's folders otherwise.
QString BuiltProgram(const QString& BuildPath);

// Runs the built program at BuildPath with Args and waits for it to end, its
// standard output and error going to files in LogFolder; a program that has
// not ended after two minutes is ended, and fails the test. The texts are
// the program's bytes, with the line ends of POSIX.
Outcome RunProgram(const QString& BuildPath, const QStringList& Args, const QString& LogFolder);

} // namespace fixture
