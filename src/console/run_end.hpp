#pragma once
// The ways a run ends early other than a failure. Like failures they are
// raised as exceptions and caught only at the run's top level.

namespace veltrane {

// The break key taken by a line input.
struct BreakStop {};

// The program ends normally (endProgram, or the end of redirected input at
// the title screen's key poll).
struct ProgramEnd {};

// The break stop: a line input calls it when it takes the break key, after
// putting the cursor at the end of the answer and discarding waiting keys.
[[noreturn]] inline void stopOnBreak() { throw BreakStop{}; }

}  // namespace veltrane
