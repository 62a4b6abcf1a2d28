#include "installtree/NodeArena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct tPiece {
  unsigned char* Memory;
  std::size_t Size;
  unsigned char Fill;
};

}  // namespace

// Pieces of every size and alignment (texts take any, nodes 8, the default that of
// std::max_align_t), one larger than a whole block among them, released in a shuffled order
// while new ones are taken: none overlaps another or loses its content.
TEST(NodeArena, PiecesKeepTheirContentWhateverIsReleasedAroundThem) {
  std::mt19937 rng(7);
  std::vector<tPiece> live;
  auto take = [&](std::size_t size) {
    const std::size_t align = std::size_t(1) << (rng() % 5);  // 1 to 16
    auto* memory = static_cast<unsigned char*>(align == 16 ? nodearena::Allocate(size)
                                                           : nodearena::Allocate(size, align));
    // The default is the platform's widest alignment: 16 on x86-64, 8 on some 32-bit hosts.
    const std::size_t want = align == 16 ? alignof(std::max_align_t) : std::max<std::size_t>(align, 8);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(memory) % want, 0u) << "aligned to " << align;
    auto fill = static_cast<unsigned char>(rng());
    std::memset(memory, fill, size);
    live.push_back({memory, size, fill});
  };
  auto intact = [](const tPiece& p) {
    return std::all_of(p.Memory, p.Memory + p.Size, [&](unsigned char c) { return c == p.Fill; });
  };
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 3000; ++i) take(1 + rng() % 400);
    take(300 * 1024);
    std::shuffle(live.begin(), live.end(), rng);
    for (std::size_t i = 0; i < live.size() / 2; ++i) {
      ASSERT_TRUE(intact(live.back())) << "piece of " << live.back().Size << " bytes";
      nodearena::Release(live.back().Memory, live.back().Size);
      live.pop_back();
    }
  }
  for (const tPiece& p : live) {
    ASSERT_TRUE(intact(p)) << "piece of " << p.Size << " bytes";
    nodearena::Release(p.Memory, p.Size);
  }
}
