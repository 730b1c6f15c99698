#pragma once

#include <QString>
#include <QtGlobal>

// A number rounded to Decimals (0, 1 or 2) decimals with ties to even, written
// in the general floating-point form: at most 15 significant digits, no
// trailing zeros, no separator for a whole value, and the decimal separator
// of the user's locale.
QString FormatRounded(double Value, int Decimals);

// A byte count with the unit of the active text table: "1.5 Kb", "2.86 Mb".
// The unit is chosen before rounding, so 1048575 bytes give "1024 Kb".
QString FormatByteSize(qint64 Size);

// The platform's part (memory_linux.cpp, memory_windows.cpp): whether it
// reports the program's memory use.
bool MemoryReportAvailable();

// The program's resident memory in bytes; 0 when it cannot be had.
qint64 ProcessMemoryUsage();

// Asks the platform to give back the memory the program does not use now.
void TrimWorkingSet();
