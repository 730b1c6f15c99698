#pragma once

// The steps of a start, timed for the benchmark: when the environment
// variable KAVELIN_START_STEPS holds the monotonic clock's time of the start
// in nanoseconds (bench/paint_launch.c sets it), each step noted here is kept
// with its milliseconds since then, and the last one, the first picture
// painted, prints them all on the standard error as one line:
// "start-steps main=1.20 app=9.81 ...". Without the variable a step costs a
// test of one flag.

namespace StartSteps {

// Step: a name without blanks, a string literal. A step noted again keeps
// its first time.
void Note(const char* Step);
// The last step: notes it and prints the line, once.
void Finish(const char* Step);

} // namespace StartSteps
