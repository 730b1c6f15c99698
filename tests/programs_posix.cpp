// The built programs on POSIX: started where the build put them, by fork and
// exec, their standard output and error written to files.

#include "programs_posix.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fixture {

namespace {

std::string Contents(const QString& Path)
{
    // A file that cannot be opened gives an empty string, because reading from the failed stream
    // ends at once.
    std::ifstream File(QFile::encodeName(Path).constData(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), {});
}

} // namespace

QString BuiltProgram(const QString& BuildPath) { return BuildPath; }

Outcome RunProgram(const char* Program, const QList<QByteArray>& Args, const QString& LogFolder,
                   const std::function<void()>& InChild)
{
    const QString OutPath = LogFolder + "/stdout";
    const QString ErrPath = LogFolder + "/stderr";
    // Paths and arguments are converted before the fork, so the child only has to use buffers that
    // already exist.
    const QByteArray OutNative = OutPath.toLocal8Bit();
    const QByteArray ErrNative = ErrPath.toLocal8Bit();
    std::vector<QByteArray> Strings{QByteArray(Program)};
    for (const QByteArray& Arg : Args)
        Strings.push_back(Arg);
    std::vector<char*> Argv;
    // Argv points into the byte arrays of Strings, so Strings must be complete here and stay
    // unchanged until execv.
    for (QByteArray& S : Strings)
        Argv.push_back(S.data());
    Argv.push_back(nullptr);

    const pid_t Pid = ::fork();
    if (Pid == 0) {
        const int OutFd = ::open(OutNative.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int ErrFd = ::open(ErrNative.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The child leaves by _exit, which skips the exit handlers and stream buffers copied from
        // the test program. A caller sees a failed redirection as Exit 126 and a failed execv as
        // 127, not as -1.
        if (OutFd < 0 || ErrFd < 0 || ::dup2(OutFd, STDOUT_FILENO) < 0 || ::dup2(ErrFd, STDERR_FILENO) < 0)
            ::_exit(126);
        // Runs after both log files are open, so a limit set here does not affect opening them;
        // resource limits and a pending alarm outlast execv.
        if (InChild)
            InChild();
        ::execv(Program, Argv.data());
        ::_exit(127);
    }
    Outcome Result;
    int Status = 0;
    if (Pid < 0 || ::waitpid(Pid, &Status, 0) != Pid) {
        ADD_FAILURE() << "cannot run " << Program;
        return Result;
    }
    Result.Exit = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    Result.Out = Contents(OutPath);
    Result.Err = Contents(ErrPath);
    return Result;
}

Outcome RunProgram(const QString& BuildPath, const QStringList& Args, const QString& LogFolder)
{
    QList<QByteArray> Bytes;
    for (const QString& Arg : Args)
        Bytes << QFile::encodeName(Arg);
    // SIGALRM ends a program that has not changed its handling of it, which gives Exit -1. The
    // encoded path is a temporary that lives until the call returns.
    return RunProgram(QFile::encodeName(BuildPath).constData(), Bytes, LogFolder, [] { ::alarm(120); });
}

} // namespace fixture
