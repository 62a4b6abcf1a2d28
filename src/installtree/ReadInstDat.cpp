#include "installtree/ReadInstDat.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>

#include "installtree/Errors.h"
#include "installtree/InstDataBatch.h"
#include "installtree/InstDataCopy.h"
#include "installtree/InstDataDesktopObject.h"
#include "installtree/InstDataDir.h"
#include "installtree/InstDataIni.h"
#include "installtree/InstDataPatch.h"
#include "installtree/InstDataStartMenu.h"
#include "installtree/InstDataSymLinkObject.h"
#include "installtree/InstDataUnpack.h"
#include "platform/Platform.h"
#include "strutil/StrUtil.h"

namespace {

using tNodeFactory = std::function<std::unique_ptr<tInstData>(std::string&, const tNodeId&, tInstDataRoot&)>;

template <class T>
tNodeFactory Make() {
  return [](std::string& rest, const tNodeId& id, tInstDataRoot&) { return std::make_unique<T>(rest, id); };
}

// Kind letters, case-sensitive; an empty kind makes a group.
const std::map<char, tNodeFactory>& NodeKinds() {
  static const std::map<char, tNodeFactory> kinds = {
      {'U', Make<tInstDataUnpack>()},
      {'D', Make<tInstDataDir>()},
      {'I', Make<tInstDataIni>()},
      {'B', Make<tInstDataBatch>()},
      {'S', Make<tInstDataStartMenu>()},
      {'O', Make<tInstDataDesktopObject>()},
      {'L', Make<tInstDataSymLinkObject>()},
      {'C', Make<tInstDataCopy>()},
      {'P', [](std::string& rest, const tNodeId& id, tInstDataRoot& root) -> std::unique_ptr<tInstData> {
         return std::make_unique<tInstDataPatch>(rest, id, root);
       }},
  };
  return kinds;
}

bool HasKey(const std::string& line, const char* key) {
  std::size_t n = std::strlen(key);
  return line.size() >= n && UpperCase(line.substr(0, n)) == key;
}

void ReadNodeLine(tInstDataRoot& root, const std::string& trimmed, const std::string& invalid) {
  std::string rest = trimmed.substr(1);
  tNodeId id = CutAt(']', rest);
  rest = TrimLeft(rest);
  if (id.empty() || rest.empty()) throw eInstDatError(invalid);
  // A longer identifier would be cut and could land on a sibling's place unnoticed.
  if (id.size() > kMaxIdLength) throw eInstDatError(invalid + "(Identifier longer than 10 characters.)");
  std::string kind = TrimLeft(CutAt('@', rest));

  std::unique_ptr<tInstData> node;
  try {
    if (kind.empty()) {
      node = std::make_unique<tInstDataParent>(rest, id);
    } else {
      auto it = NodeKinds().find(kind[0]);
      if (it == NodeKinds().end()) throw eInstDatError(invalid);
      try {
        node = it->second(rest, id, root);
      } catch (const std::exception& e) {
        throw eInstDatError(invalid + "(" + e.what() + ")");
      }
    }
  } catch (const eInstDatError&) {
    throw;
  } catch (const std::exception& e) {
    throw eInstDatError(invalid + "(" + e.what() + ")");
  }
  if (!Trim(rest).empty()) throw eInstDatError(invalid);
  root.AddChild(std::move(node));
}

}  // namespace

std::unique_ptr<tInstDataRoot> ReadInstallDat(const std::string& path) {
  tFilePtr file = Platform().OpenFile(path, "rb");
  if (!file) throw eIoError("Cannot open " + path + ": " + tPlatform::ErrorText(errno));
  auto root = std::make_unique<tInstDataRoot>();
  const std::string baseKey = Platform().BaseDirKey();

  std::string line;
  bool first = true;
  while (ReadLine(file.get(), line)) {
    // An editor's byte-order mark is not part of the first line.
    if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    first = false;
    line = LimitText(line);
    const std::string invalid = "invalid line in install.dat: '" + line + "'";
    std::string t = Trim(line);
    if (!t.empty() && t[0] == ';') continue;
    if (t.empty()) continue;
    if (HasKey(t, "PRODUCT=")) {
      root->Product = CopyFrom(t, 9);
    } else if (HasKey(t, "BASEUNX=") || HasKey(t, "BASEDIR=")) {
      if (HasKey(t, baseKey.c_str())) root->BaseDir = CopyFrom(t, 9);
    } else if (HasKey(t, "INSTALLINI=")) {
      root->IniName = CopyFrom(t, 12);
    } else if (HasKey(t, "INSTALLHINT=")) {
      root->Hints.push_back(CopyFrom(t, 13));
    } else if (t[0] == '[') {
      ReadNodeLine(*root, t, invalid);
    } else {
      throw eInstDatError(invalid);
    }
  }
  if (std::ferror(file.get())) throw eIoError("Error reading " + path + ": " + tPlatform::ErrorText(errno));
  if (!root->Prune()) throw eInstDatError("Nothing to install.");
  return root;
}
