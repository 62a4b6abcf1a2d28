#include "installtree/NodeArena.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_ASAN 1
#endif
#endif

#ifdef QX_ASAN
#include <sanitizer/asan_interface.h>
// Memory of the block that holds no living node stays unreadable, so the address checker
// still sees a node used after its release.
#define QX_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define QX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define QX_POISON(p, n) ((void)(p), (void)(n))
#define QX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace nodearena {

namespace {

// Blocks are aligned to their size, so a node's address tells its block.
constexpr std::size_t kBlockSize = 256 * 1024;
constexpr std::size_t kAlign = alignof(std::max_align_t);
// Pieces take whole multiples of this, the address checker's granule: a piece's release
// never marks a neighbour's bytes.
constexpr std::size_t kGranule = 8;

struct tBlock {
  std::size_t Live;   // nodes handed out and not yet released
  std::size_t Bytes;  // size of the block; larger than kBlockSize for a single big node
  tBlock* NextSpare;  // on the list of spare blocks
};
constexpr std::size_t kHeader = (sizeof(tBlock) + kAlign - 1) & ~(kAlign - 1);

char* gFilling = nullptr;    // the block that new nodes come from
std::size_t gUsed = 0;       // bytes of it handed out, the header included
tBlock* gSpare = nullptr;    // emptied blocks, kept for the next nodes

constexpr std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) & ~(to - 1); }

tBlock* BlockOf(void* node) {
  return reinterpret_cast<tBlock*>(reinterpret_cast<std::uintptr_t>(node) & ~std::uintptr_t(kBlockSize - 1));
}

char* NewBlock(std::size_t bytes) {
  void* memory = ::operator new(bytes, std::align_val_t(kBlockSize));
  auto* block = static_cast<char*>(memory);
  new (block) tBlock{0, bytes, nullptr};
  QX_POISON(block + kHeader, bytes - kHeader);
  return block;
}

// A block for small nodes: a spare one when there is one. Spare blocks stay with the
// program, as freed memory stays with the heap; a tree that is read again, or a second
// tree, takes them without asking the system for fresh pages.
char* SmallBlock() {
  if (!gSpare) return NewBlock(kBlockSize);
  tBlock* block = gSpare;
  gSpare = block->NextSpare;
  block->NextSpare = nullptr;
  return reinterpret_cast<char*>(block);
}

}  // namespace

void* Allocate(std::size_t size, std::size_t align) {
  align = align < kGranule ? kGranule : align > kAlign ? kAlign : align;
  size = RoundUp(size ? size : 1, kGranule);
  if (size > kBlockSize - kHeader) {
    // A node too big to share a block gets one of its own.
    char* block = NewBlock(RoundUp(kHeader + size, kBlockSize));
    reinterpret_cast<tBlock*>(block)->Live = 1;
    QX_UNPOISON(block + kHeader, size);
    return block + kHeader;
  }
  gUsed = RoundUp(gUsed, align);
  if (!gFilling || gUsed + size > kBlockSize) {
    // A full block lives on until its last node is released.
    gFilling = SmallBlock();
    gUsed = kHeader;
  }
  char* node = gFilling + gUsed;
  gUsed += size;
  ++reinterpret_cast<tBlock*>(gFilling)->Live;
  QX_UNPOISON(node, size);
  return node;
}

void Release(void* node, std::size_t size) noexcept {
  if (!node) return;
  QX_POISON(node, RoundUp(size ? size : 1, kGranule));
  tBlock* block = BlockOf(node);
  if (--block->Live > 0) return;
  if (reinterpret_cast<char*>(block) == gFilling) {
    // The block being filled starts over.
    gUsed = kHeader;
    return;
  }
  if (block->Bytes == kBlockSize) {
    block->NextSpare = gSpare;
    gSpare = block;
    return;
  }
  QX_UNPOISON(block, block->Bytes);
  ::operator delete(block, std::align_val_t(kBlockSize));
}

}  // namespace nodearena
