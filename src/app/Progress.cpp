/*
 * Holds the number work behind the progress box, kept apart so it can be used without a terminal,
 * and sizes the overall bar before a run starts. CountRunSteps walks the install tree recursively
 * and adds up the steps that a run of each reached node sends.
 */
#include "app/Progress.h"

#include <algorithm>
#include <vector>

#include "installtree/InstDataParent.h"

int ProgressFill(int64_t current, int64_t max, int width) {
  if (width <= 0) return 0;
  // This test comes before the zero test, so a maximum of 0 or less gives a full bar and never
  // divides by zero. For example, 0 of 0 is full.
  if (current >= max) return width;
  if (current <= 0) return 0;
  // The result rounds down. With 54 cells, 1 of 3 fills 18 cells and 2 of 3 fills 36.
  return static_cast<int>(current * width / max);
}

int64_t ProgressApply(int64_t current, int64_t max, long v) {
  if (v < 0) return current - v;
  return v < max ? v : max;
}

std::string ProgressText(int64_t done, int64_t total) {
  // Clamps the count into the range 0..total. For example, 5 of 4 reads "4 of 4 items, 100 %".
  done = std::clamp<int64_t>(done, 0, std::max<int64_t>(total, 0));
  int64_t percent = total > 0 ? done * 100 / total : 100;
  return std::to_string(done) + " of " + std::to_string(total) + " items, " + std::to_string(percent) + " %";
}

int CountRunSteps(const tInstData& node) {
  int steps = node.CountSteps();
  auto* group = dynamic_cast<const tInstDataParent*>(&node);
  if (!group) return steps;
  std::vector<const tInstData*> children;
  for (int i = 0, n = group->CountChildren(kAllStates); i < n; ++i) children.push_back(group->GetChild(i));
  // The stable sort puts equal identifiers next to each other and keeps their child order. Only
  // the first child of each identifier is counted.
  std::stable_sort(children.begin(), children.end(),
                   [](const tInstData* a, const tInstData* b) { return a->Id < b->Id; });
  for (std::size_t i = 0; i < children.size(); ++i)
    if (i == 0 || children[i]->Id != children[i - 1]->Id) steps += CountRunSteps(*children[i]);
  return steps;
}
