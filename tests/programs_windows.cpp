// The built programs on Windows: started from the folder of the test program
// (the build puts the programs, the tests and the DLLs together there),
// through QProcess, their standard output and error written to files.

#include "programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace fixture {

namespace {

constexpr int RunLimitMs = 120000;

// The bytes of the file at Path, each CR LF as LF: the C runtime writes a
// line end so to a file.
std::string Contents(const QString& Path)
{
    QFile File(Path);
    QByteArray Bytes = File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    Bytes.replace("\r\n", "\n");
    return Bytes.toStdString();
}

QString TestProgramFolder()
{
    wchar_t Path[MAX_PATH];
    const DWORD Length = GetModuleFileNameW(nullptr, Path, MAX_PATH);
    return QFileInfo(QDir::fromNativeSeparators(QString::fromWCharArray(Path, static_cast<qsizetype>(Length)))).path();
}

} // namespace

QString BuiltProgram(const QString& BuildPath)
{
    return TestProgramFolder() + QLatin1Char('/') + QFileInfo(BuildPath).fileName();
}

Outcome RunProgram(const QString& BuildPath, const QStringList& Args, const QString& LogFolder)
{
    const QString OutPath = LogFolder + "/stdout";
    const QString ErrPath = LogFolder + "/stderr";
    QProcess Program;
    Program.setStandardOutputFile(OutPath);
    Program.setStandardErrorFile(ErrPath);
    Program.start(BuiltProgram(BuildPath), Args);
    Outcome Result;
    if (!Program.waitForStarted()) {
        ADD_FAILURE() << "cannot run " << BuildPath.toStdString() << ": " << Program.errorString().toStdString();
        return Result;
    }
    if (!Program.waitForFinished(RunLimitMs)) {
        Program.kill();
        Program.waitForFinished();
        ADD_FAILURE() << BuildPath.toStdString() << " did not end within " << RunLimitMs / 1000 << " s";
    } else if (Program.exitStatus() == QProcess::NormalExit) {
        Result.Exit = Program.exitCode();
    }
    Result.Out = Contents(OutPath);
    Result.Err = Contents(ErrPath);
    return Result;
}

} // namespace fixture
