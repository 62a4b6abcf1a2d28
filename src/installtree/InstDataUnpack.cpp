/*
 * Extracts the archive Arg1 into the node's target directory. Prune drops nodes whose archive is
 * absent, and Plan and Install skip nodes in state ssNo. Install records the archive in the file
 * list before extracting, and turns a missing archive or an incomplete extraction into
 * eChildError.
 */
#include "installtree/InstDataUnpack.h"

#include "installtree/Errors.h"
#include "installtree/InstDataRoot.h"
#include "installtree/InstallExtractor.h"
#include "installtree/ProductCheck.h"
#include "strutil/StrUtil.h"

bool tInstDataUnpack::Prune() { return tInstDataLeaf::Prune() && FileExists(Arg1); }

void tInstDataUnpack::Plan(std::vector<std::string>& lines) const {
  if (GetState() == ssNo) return;
  AddPlanLine(lines, [this] { return "Unpack " + Arg1 + " into " + TargetDir(); });
}

void tInstDataUnpack::Install() {
  tInstDataLeaf::Install();
  if (GetState() == ssNo) return;
  AddFileListLine("[RAR " + Arg1 + "]");
  Log("UnRARing '" + Arg1 + "'...");
  if (!FileExists(Arg1)) throw eChildError("'" + Arg1 + "' not found.");
  std::string failure;
  // Its own directory may not lead out through a link either; below it the extractor
  // follows none.
  if (!ExtractArchive(Arg1, TargetDir(), failure))
    throw eChildError("Error unRARing '" + Arg1 + "'.", failure);
  Log("~ OK");
}

void tInstDataUnpack::CheckProduct(tProductCheck& check) const {
  CheckBelow(check, Arg2);
  const tArchiveContents& contents = check.Archive(Arg1, FollowsGroup());
  std::vector<uint64_t> files;
  for (const auto& f : contents.Files) files.push_back(f.Size);
  // An archive that was not found passes a null list to CheckSize, which differs from a found but
  // empty one.
  check.CheckSize(contents.Found ? &files : nullptr);
}
