// One start of the program, reduced to its single-instance channel, for the
// tests: it runs the start-up election in FOLDER under NAME with PARAMS.
//
//   kavelin_instance_peer FOLDER NAME [PARAMS...]
//
// As the first instance it prints "first", then for every message one line
// "message" followed by its pieces as a JSON array, until a message whose only
// piece is "quit" (printed too) ends it with status 0. Otherwise it prints how
// the start ended: "handed over" (status 0), "refused" (1), "alone" (2) or
// "no answer" (3).

#include "app/single_instance_posix.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace {

void Print(const QByteArray& Line)
{
    std::fputs(Line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication App(argc, argv);
    const QStringList Args = QCoreApplication::arguments();
    if (Args.size() < 3) {
        std::fputs("usage: kavelin_instance_peer FOLDER NAME [PARAMS...]\n", stderr);
        return 2;
    }
    TLocalChannel Channel(Args[1], Args[2]);
    switch (Channel.Start(Args.mid(3))) {
    case TInstanceChannel::TStart::HandedOver:
        Print("handed over");
        return 0;
    case TInstanceChannel::TStart::Refused:
        Print("refused");
        return 1;
    case TInstanceChannel::TStart::Alone:
        Print("alone");
        return 2;
    case TInstanceChannel::TStart::NoAnswer:
        Print("no answer");
        return 3;
    case TInstanceChannel::TStart::First:
        break;
    }
    Channel.SetHandler([](const QStringList& Pieces) {
        Print("message " + QJsonDocument(QJsonArray::fromStringList(Pieces)).toJson(QJsonDocument::Compact));
        if (Pieces == QStringList{QStringLiteral("quit")})
            QCoreApplication::quit();
    });
    Print("first");
    return QCoreApplication::exec();
}
