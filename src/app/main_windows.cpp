// The program entry on Windows: the parameters are the system's UTF-16 text,
// one window runs in the user's session, found by its window class; a start
// that has something to say and no console to say it in shows a message box.

#include "app/command_line.h"
#include "app/single_instance_windows.h"
#include "app/viewer_start.h"
#include "ui/guard.h"
#include "ui/start_steps.h"

#include <QApplication>

#include <optional>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

// Writes Text to the standard handle Which, when the program has one (a
// console, a file or a pipe it was started with); false when it has none.
bool WriteToStandard(DWORD Which, const QString& Text)
{
    const HANDLE Handle = GetStdHandle(Which);
    if (!Handle || Handle == INVALID_HANDLE_VALUE)
        return false;
    QString Lines = Text;
    Lines.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    DWORD Written = 0;
    DWORD Mode = 0;
    if (GetConsoleMode(Handle, &Mode))
        return WriteConsoleW(Handle, Lines.utf16(), static_cast<DWORD>(Lines.size()), &Written, nullptr) != 0;
    const QByteArray Bytes = Lines.toUtf8();
    return WriteFile(Handle, Bytes.constData(), static_cast<DWORD>(Bytes.size()), &Written, nullptr) != 0;
}

// Says Text where the user sees it: as Line on the standard handle Which,
// else in a message box of the kind Kind.
void Tell(DWORD Which, const QString& Line, QMessageBox::Icon Kind, const QString& Text)
{
    if (!WriteToStandard(Which, Line))
        NewMessageBox(nullptr, Kind, Text)->exec();
}

} // namespace

int main(int argc, char* argv[])
{
    StartSteps::Note("main");
    QApplication App(argc, argv);
    StartSteps::Note("app");
    const QStringList Params = QApplication::arguments().mid(1);
    // A lone --help or --version is answered without a window of the
    // program's own and without a word to a running instance.
    if (const std::optional<QString> Text = HelpOrVersionText(Params)) {
        Tell(STD_OUTPUT_HANDLE, *Text, QMessageBox::Information, Text->trimmed());
        return 0;
    }
    // One instance per session: a second start hands its parameters to the
    // window of the running one and ends without a window.
    TWindowChannel Channel;
    return RunViewer(Params, Channel, [](const QString& Text) {
        Tell(STD_ERROR_HANDLE, QStringLiteral("kavelin: ") + Text + QLatin1Char('\n'), QMessageBox::Critical, Text);
    });
}
