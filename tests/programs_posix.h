#pragma once

// Runs on POSIX that need what only a fork gives: parameters that are the
// bytes of names which are no valid text, and limits set in the child.

#include "programs.h"

#include <QByteArray>
#include <QList>

#include <functional>

namespace fixture {

// Runs Program with Args (the bytes the program gets), standard output and
// error going to files in LogFolder; InChild runs in the child just before
// the program starts.
Outcome RunProgram(const char* Program, const QList<QByteArray>& Args, const QString& LogFolder,
                   const std::function<void()>& InChild);

} // namespace fixture
