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
#include "installtree/InstDataParent.h"
#include "installtree/InstDataPatch.h"
#include "installtree/InstDataStartMenu.h"
#include "installtree/InstDataSymLinkObject.h"
#include "installtree/InstDataUnpack.h"
#include "platform/Platform.h"
#include "strutil/StrUtil.h"

namespace {

using tNodeFactory = std::function<std::unique_ptr<tInstData>(tLineFields&, const tNodeId&, tInstDataRoot&)>;

template <class T>
tNodeFactory Make() {
  return [](tLineFields& fields, const tNodeId& id, tInstDataRoot&) { return std::make_unique<T>(fields, id); };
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
      {'P', [](tLineFields& fields, const tNodeId& id, tInstDataRoot& root) -> std::unique_ptr<tInstData> {
         return std::make_unique<tInstDataPatch>(fields, id, root);
       }},
  };
  return kinds;
}

// The line starts with the upper-case key, compared without regard to ASCII case.
bool HasKey(const std::string& line, const char* key) {
  std::size_t i = 0;
  for (; key[i]; ++i) {
    if (i >= line.size()) return false;
    char c = line[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != key[i]) return false;
  }
  return true;
}

// The reader's message for a line; control characters show in caret form, so a crafted
// line cannot play tricks on the screen that shows the message.
std::string InvalidLine(const std::string& line) { return "invalid line in install.dat: '" + EscapeControls(line) + "'"; }

void ReadNodeLine(tInstDataRoot& root, const std::string& trimmed, const std::string& line) {
  const std::string invalid = InvalidLine(line);
  std::string rest = trimmed.substr(1);
  tNodeId id = CutAt(']', rest);
  rest = TrimLeft(rest);
  if (id.empty() || rest.empty()) throw eInstDatError(invalid);
  // A longer identifier would be cut and could land on a sibling's place unnoticed.
  if (id.size() > kMaxIdLength) throw eInstDatError(invalid + "(Identifier longer than 10 characters.)");
  tLineFields fields(rest);
  std::string kind = fields.Next();

  tNodeFactory make = Make<tInstDataParent>();
  if (!kind.empty()) {
    auto it = NodeKinds().find(kind[0]);
    if (it == NodeKinds().end()) throw eInstDatError(invalid);
    make = it->second;
  }
  // Groups and actions alike: the node's own complaint goes in parentheses.
  std::unique_ptr<tInstData> node;
  try {
    node = make(fields, id, root);
  } catch (const std::exception& e) {
    throw eInstDatError(invalid + "(" + e.what() + ")");
  }
  if (!Trim(fields.Rest()).empty()) throw eInstDatError(invalid);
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
    if (line.size() > kMaxText) line.resize(kMaxText);
    // A NUL byte would cut every name made from the line short at the host's C calls.
    if (line.find('\0') != std::string::npos) throw eInstDatError(InvalidLine(line));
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
      ReadNodeLine(*root, t, line);
    } else {
      throw eInstDatError(InvalidLine(line));
    }
  }
  if (std::ferror(file.get())) throw eIoError("Error reading " + path + ": " + tPlatform::ErrorText(errno));
  if (!root->Prune()) throw eInstDatError("Nothing to install.");
  return root;
}
