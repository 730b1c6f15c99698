/*
 * Takes one start of the program from the channel's election to its exit code. A start whose
 * parameters were handed over returns 0 and one that failed to hand them over returns 1, both
 * before a form exists; otherwise the event loop's result is returned.
 */
#include "app/viewer_start.h"

#include "app/command_line.h"
#include "app/single_instance.h"
#include "texts/messages.h"
#include "texts/texts.h"
#include "ui/main_form.h"
#include "ui/start_steps.h"

#include <QApplication>

#include <string>

int RunViewer(const QStringList& Params, TInstanceChannel& Channel, const std::function<void(const QString&)>& Say,
              const std::function<void(TKavelin10_MainForm&)>& BeforeShow)
{
    QApplication::setApplicationName(QStringLiteral("Kavelin"));
    QApplication::setOrganizationName(QStringLiteral("Norvast"));

    // The running window may be busy with a message box: it answers at once
    // all the same, and the wait is short.
    const auto Failed = [&](TextId Text, const std::string& Arg = {}) {
        Say(QString::fromStdString(FormatText(Message(Text), Arg)));
        return 1;
    };
    switch (Channel.Start(HandOverParams(Params), TInstanceChannel::AnswerTimeoutMs)) {
    case TInstanceChannel::TStart::HandedOver: return 0;
    case TInstanceChannel::TStart::Refused: return Failed(TextId::sHandOverRefused);
    case TInstanceChannel::TStart::NoAnswer:
        return Failed(TextId::sHandOverNoAnswer, std::to_string(TInstanceChannel::AnswerTimeoutMs / 1000));
    // Alone goes on like First: without a working channel the user still gets a window.
    case TInstanceChannel::TStart::First:
    case TInstanceChannel::TStart::Alone: break;
    }
    StartSteps::Note("channel");

    TKavelin10_MainForm Form(Params);
    StartSteps::Note("window");
    // The handler refers to the local Form, so it must not be called once this function has
    // returned.
    Channel.SetHandler([&Form](const QStringList& Pieces) { Form.OpenHandedOver(Pieces); });
    if (BeforeShow)
        BeforeShow(Form);
    Form.CentreOnScreen();
    Form.show();
    StartSteps::Note("shown");
    const int Result = QApplication::exec();
    // Form is destroyed only on return, so its destructor runs after both clears.
    FileList.clear();
    ClearTexts();
    return Result;
}
