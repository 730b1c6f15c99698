#pragma once

// The single-instance channel of Windows, the program's own interface, which
// any program may speak: the running instance has a top-level window of the
// class "TKavelin10_MainForm" (its title is not looked at), and a start sends
// it WM_COPYDATA. The record's dwData tells the payload:
//
// - CodePagePayload (0): each parameter in the system's code page, then "\r".
//   Any value but Utf16Payload is read so, as every sender may write it. A
//   name that the code page cannot hold is lost in it.
// - Utf16Payload: each parameter in UTF-16 (little-endian), then "\r".
//
// The window copies the payload, answers 1 at once (before its handler runs,
// which may show a message box and wait for the user) and hands the pieces
// on from the event loop, where what waits for the handler is bounded
// (single_instance.h); a payload it cannot read (larger than MaxPayload,
// UTF-16 of an odd length) it answers with 0 and drops. Kavelin's own starts
// send the UTF-16 payload, and the code-page one only when a window answers
// that with 0, as one that takes the code page alone would.
//
// Starts at the same moment agree through a mutex of the session, held from
// the search for the window until this start's window exists.

#include "app/single_instance.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>

struct HWND__;

// dwData of the two payloads.
constexpr std::uintptr_t CodePagePayload = 0;
constexpr std::uintptr_t Utf16Payload = 0x4B564C55; // "KVLU"

// Each parameter, then "\r", in the system's code page or in UTF-16.
QByteArray EncodeCodePagePayload(const QStringList& Params);
QByteArray EncodeUtf16Payload(const QStringList& Params);

// The pieces of a payload in order: the text up to each "\r". What follows
// the last "\r" is not a piece; a piece that holds a zero character becomes
// empty, so that it names no file. The code page is the system's (the bytes
// are split at "\r" first: no code page of Windows has that byte inside a
// character); a UTF-16 payload of an odd length has no pieces.
QStringList DecodeCodePagePayload(QByteArrayView Payload);
QStringList DecodeUtf16Payload(QByteArrayView Payload);

class TWindowChannel : public TInstanceChannel
{
public:
    // ClassName is the window's class: the main window's, unless a test
    // names one of its own so that it never meets a running Kavelin.
    explicit TWindowChannel(const QString& ClassName = QStringLiteral("TKavelin10_MainForm"));
    ~TWindowChannel() override;

    TStart Start(const QStringList& Params, int HandOverTimeoutMs = -1) override;

    // The window that takes the messages, once this process is the first
    // instance; null before.
    HWND__* Window() const { return FWindow; }

private:
    friend struct TReceiver; // the window procedure

    bool CreateReceiver();

    std::wstring FClassName;
    HWND__* FWindow = nullptr;
    bool FRegistered = false;
};
