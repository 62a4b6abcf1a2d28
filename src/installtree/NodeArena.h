#pragma once
// Memory for the nodes of installation trees. Nodes are handed out one after another from
// large blocks, which spares a heap allocation and its bookkeeping for every node of a big
// install.dat; each block counts its living nodes and goes back to the heap when the last
// of them is released, so nodes are still released one by one, in any order, by whoever
// owns them. Single-threaded, like the tree.

#include <cstddef>

namespace nodearena {

// Memory for one node of `size` bytes, aligned to `align` (a power of two up to that of
// std::max_align_t; pieces are at least 8-aligned); raises std::bad_alloc.
void* Allocate(std::size_t size, std::size_t align = alignof(std::max_align_t));
// Gives back the memory of a node of `size` bytes that Allocate handed out.
void Release(void* node, std::size_t size) noexcept;

}  // namespace nodearena
