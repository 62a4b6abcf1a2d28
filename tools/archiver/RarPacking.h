#pragma once
// The compressing pass of the archive writer. Volumes are laid out from data sizes before
// anything is written, and a header precedes its data, so entries to compress are packed
// first: into a spill store (memory up to a limit, then an unlinked temporary file beside
// the archive), whose bytes the writer then copies like stored content.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RarWriter.h"

class tRarSpill;

// What the writer must know about an entry beyond what the caller gave.
struct tRarPackedInfo {
  // CRC-32 of the whole unpacked content, when the packing pass read it.
  std::optional<uint32_t> ContentCrc;
  // The data to write is packed: the last piece's header carries ContentCrc, not the CRC of
  // the bytes written. Otherwise (a stored fallback) the content is read again and must
  // still have ContentCrc.
  bool Packed = false;
};

struct tRarPreparedArchive {
  tRarArchiveLayout Archive;             // in archive order; packed entries read the spill
  std::vector<tRarPackedInfo> Info;    // one per entry of Archive
  std::shared_ptr<tRarSpill> Spill;    // keeps the packed bytes while Archive is written
};

// Packs every entry with Compress set. Non-solid: each entry on its own, stored instead where
// packing does not shrink it. Solid: one encoder over the packed entries in order, never a
// stored fallback, and entries without data moved before the first packed one (stably, so
// directories still precede their contents): other extractors go wrong on a stored entry
// between packed ones. spillBeside names the archive (empty: memory only). Throws like
// BuildRarArchive.
tRarPreparedArchive PrepareRarArchive(const tRarArchiveLayout& wanted, const std::string& spillBeside);
