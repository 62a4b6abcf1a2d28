#pragma once
// Progress arithmetic of the progress box, without a terminal.

#include <cstdint>
#include <string>

class tInstData;

// The number of filled cells of a bar `width` cells wide. A bar whose maximum is 0 or
// less, or whose count reached it, is full.
int ProgressFill(int64_t current, int64_t max, int width);
// A progress notice with value `v`: a negative one advances by -v, any other sets the
// count, at most `max`. Returns the new count.
int64_t ProgressApply(int64_t current, int64_t max, long v);
// "N of M items, P %"; a count of 0 items reads 100 %.
std::string ProgressText(int64_t done, int64_t total);
// The overall progress steps a run of `node` sends: its own and those of every node the
// run reaches below it (of children with equal identifiers the run installs only one).
int CountRunSteps(const tInstData& node);
