#include "installtree/ReadInstDat.h"

#include <unistd.h>

#include <bitset>
#include <cerrno>
#include <cstring>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// install.dat in large blocks: one read call a block, lines found in place, and no copy of
// a line at all.
class tLineSource {
 public:
  explicit tLineSource(int fd) : Fd(fd), Buffer(kBlock) {}
  // The next line without its line end ("\n", "\r\n"), as ReadLine gives it; it stays valid
  // until the next call. False at the end of the file and on a read error (Error tells).
  bool Next(std::string_view& line);
  int Error = 0;

 private:
  static constexpr std::size_t kBlock = 64 * 1024;
  static std::string_view WithoutReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }
  int Fd;
  std::vector<char> Buffer;
  std::size_t Begin = 0, End = 0;
  bool AtEnd = false;
};

bool tLineSource::Next(std::string_view& line) {
  for (;;) {
    const char* data = Buffer.data();
    if (const void* nl = std::memchr(data + Begin, '\n', End - Begin)) {
      std::size_t at = static_cast<std::size_t>(static_cast<const char*>(nl) - data);
      line = WithoutReturn(std::string_view(data + Begin, at - Begin));
      Begin = at + 1;
      return true;
    }
    if (AtEnd) {
      if (Begin == End) return false;
      line = WithoutReturn(std::string_view(data + Begin, End - Begin));
      Begin = End;
      return true;
    }
    // The unfinished line moves to the front; a line longer than the block widens it.
    if (Begin > 0) {
      std::memmove(Buffer.data(), data + Begin, End - Begin);
      End -= Begin;
      Begin = 0;
    }
    if (End == Buffer.size()) Buffer.resize(Buffer.size() * 2);
    ssize_t n = ::read(Fd, Buffer.data() + End, Buffer.size() - End);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Error = errno;
      return false;
    }
    if (n == 0) AtEnd = true;
    End += static_cast<std::size_t>(n);
  }
}

}  // namespace

// Places the nodes of one reading as the root's AddChild does, without walking down from
// the root and along the siblings for every node. A node's group is looked for along the
// previous node's group and its ancestors first, where it is in a file that keeps each
// group's lines together, and else in an index of all groups by identifier, made the first
// time it is needed. Once an identifier comes a second time, the root's walk takes over
// for the rest of the file, because then it is the walk that decides which of the two a
// child goes under.
class tTreeBuilder {
 public:
  explicit tTreeBuilder(tInstDataRoot& root) : Root(root) {
    Slots.push_back(tSlot{&root, nullptr, {}});
    Last = &Slots.back();
  }
  // `group` is the node itself when it is a group, else null.
  void Add(std::unique_ptr<tInstData> node, tInstDataParent* group);

 private:
  struct tSlot {
    tInstDataParent* Group;
    tSlot* Up;               // the slot of the group's parent
    std::bitset<256> Taken;  // last characters of the children placed so far
  };
  tSlot* Find(std::string_view id);

  tInstDataRoot& Root;
  std::deque<tSlot> Slots;  // every group placed so far, the root first
  std::unordered_map<std::string_view, tSlot*> Index;  // keys look at the groups' own Id
  bool Indexed = false;
  tSlot* Last;
  bool Walk = false;
};

// Both made in place at their one caller, once a node line: the call would cost more than
// the work.
[[gnu::always_inline]] inline tTreeBuilder::tSlot* tTreeBuilder::Find(std::string_view id) {
  for (tSlot* slot = Last; slot && slot->Group->Id.size() >= id.size(); slot = slot->Up)
    if (slot->Group->Id.size() == id.size()) {
      if (slot->Group->Id.IsPrefixOf(id)) return slot;
      break;
    }
  if (!Indexed) {
    for (tSlot& slot : Slots) Index.emplace(std::string_view(slot.Group->Id), &slot);
    Indexed = true;
  }
  auto it = Index.find(id);
  return it == Index.end() ? nullptr : it->second;
}

[[gnu::always_inline]] inline void tTreeBuilder::Add(std::unique_ptr<tInstData> node, tInstDataParent* group) {
  if (!Walk) {
    std::string_view id = node->Id;
    tSlot* slot = Find(id.substr(0, id.size() - 1));
    auto last = static_cast<unsigned char>(id.back());
    if (slot && !slot->Taken.test(last)) {
      slot->Taken.set(last);
      slot->Group->AddChild(std::move(node));
      Last = slot;
      if (group) {
        // Its own lines most likely follow.
        Slots.push_back(tSlot{group, slot, {}});
        Last = &Slots.back();
        if (Indexed) Index.emplace(std::string_view(group->Id), Last);
      }
      return;
    }
    // No such group (the walk reports why), or a second node of this identifier.
    Walk = true;
  }
  Root.AddChild(std::move(node));
}

namespace {

// A node of kind T; node memory is only as aligned as tInstData::kNodeAlign.
template <class T, class... tArgs>
std::unique_ptr<tInstData> Make(tArgs&&... args) {
  static_assert(alignof(T) <= tInstData::kNodeAlign);
  return std::make_unique<T>(std::forward<tArgs>(args)...);
}

// The node of kind letter `kind`; null for a letter not in the table.
std::unique_ptr<tInstData> MakeAction(char kind, tLineFields& fields, std::string_view id, tInstDataRoot& root) {
  switch (kind) {
    case 'U': return Make<tInstDataUnpack>(fields, id);
    case 'D': return Make<tInstDataDir>(fields, id);
    case 'I': return Make<tInstDataIni>(fields, id);
    case 'B': return Make<tInstDataBatch>(fields, id);
    case 'S': return Make<tInstDataStartMenu>(fields, id);
    case 'O': return Make<tInstDataDesktopObject>(fields, id);
    case 'L': return Make<tInstDataSymLinkObject>(fields, id);
    case 'C': return Make<tInstDataCopy>(fields, id);
    case 'P': return Make<tInstDataPatch>(fields, tNodeId(id), root);
    default: return nullptr;
  }
}

// The line starts with the upper-case key, compared without regard to ASCII case.
bool HasKey(std::string_view line, const char* key) {
  std::size_t i = 0;
  for (; key[i]; ++i) {
    if (i >= line.size()) return false;
    if (UpperChar(line[i]) != key[i]) return false;
  }
  return true;
}

// The reader's message for a line; control characters show in caret form, so a crafted
// line cannot play tricks on the screen that shows the message. Made only for a line that
// fails.
std::string InvalidLine(std::string_view line) {
  return "invalid line in install.dat: '" + EscapeControls(std::string(line)) + "'";
}

tInstData* ReadNodeLine(tTreeBuilder& tree, tInstDataRoot& root, std::string_view trimmed, std::string_view line) {
  std::string_view rest = trimmed.substr(1);
  const auto close = static_cast<std::size_t>(FindChar(rest.data(), rest.data() + rest.size(), ']') - rest.data());
  std::string_view id = rest.substr(0, close);
  rest = close == rest.size() ? std::string_view() : rest.substr(close + 1);
  while (!rest.empty() && static_cast<unsigned char>(rest.front()) <= 32) rest.remove_prefix(1);
  if (id.empty() || rest.empty()) throw eInstDatError(InvalidLine(line));
  // A longer identifier would be cut and could land on a sibling's place unnoticed.
  if (id.size() > kMaxIdLength) throw eInstDatError(InvalidLine(line) + "(" + kIdTooLong + ")");
  tLineFields fields(rest);
  std::string_view kind = fields.NextView();

  // Groups and actions alike: the node's own complaint goes in parentheses.
  std::unique_ptr<tInstData> node;
  tInstDataParent* group = nullptr;
  try {
    if (kind.empty()) {
      auto made = std::make_unique<tInstDataParent>(fields, id);
      group = made.get();
      node = std::move(made);
    } else {
      node = MakeAction(kind[0], fields, id, root);
    }
  } catch (const std::exception& e) {
    throw eInstDatError(InvalidLine(line) + "(" + e.what() + ")");
  }
  if (!node) throw eInstDatError(InvalidLine(line));
  if (!TrimView(fields.Rest()).empty()) throw eInstDatError(InvalidLine(line));
  tInstData* placed = node.get();
  tree.Add(std::move(node), group);
  return placed;
}

}  // namespace

tInstDatReader::tInstDatReader(tInstDataRoot& root)
    : Root(root), Tree(std::make_unique<tTreeBuilder>(root)), BaseKey(Platform().BaseDirKey()) {}

tInstDatReader::~tInstDatReader() = default;

tDatLine tInstDatReader::ReadLine(std::string_view line) {
  // An editor's byte-order mark is not part of the first line.
  if (First && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  First = false;
  line = line.substr(0, kMaxText);
  // A NUL byte would cut every name made from the line short at the host's C calls.
  if (line.find('\0') != std::string_view::npos) throw eInstDatError(InvalidLine(line));
  std::string_view t = TrimView(line);
  if (t.empty() || t[0] == ';') return dlSkipped;
  // No header key starts with "[", so node lines, the bulk of the file, are told first.
  if (t[0] == '[') {
    LastNode_ = ReadNodeLine(*Tree, Root, t, line);
    return dlNode;
  }
  if (HasKey(t, "PRODUCT=")) {
    Root.Product = t.substr(8);
    return dlProduct;
  }
  if (HasKey(t, "BASEUNX=") || HasKey(t, "BASEDIR=")) {
    if (!HasKey(t, BaseKey.c_str())) return dlOtherBaseDir;
    Root.BaseDir = t.substr(8);
    return dlBaseDir;
  }
  if (HasKey(t, "INSTALLINI=")) {
    Root.IniName = t.substr(11);
    return dlIniName;
  }
  if (HasKey(t, "INSTALLHINT=")) {
    Root.Hints.emplace_back(t.substr(12));
    return dlHint;
  }
  throw eInstDatError(InvalidLine(line));
}

void ForEachDatLine(const std::string& path, const std::function<void(std::string_view line, int number)>& line) {
  tFilePtr file = Platform().OpenFile(path, "rb");
  if (!file) throw eIoError("Cannot open " + path + ": " + tPlatform::ErrorText(errno));
  tLineSource lines(::fileno(file.get()));
  std::string_view text;
  for (int number = 1; lines.Next(text); ++number) line(text, number);
  if (lines.Error) throw eIoError("Error reading " + path + ": " + tPlatform::ErrorText(lines.Error));
}

std::unique_ptr<tInstDataRoot> ReadInstallDat(const std::string& path) {
  auto root = std::make_unique<tInstDataRoot>();
  tInstDatReader reader(*root);
  ForEachDatLine(path, [&](std::string_view line, int) { reader.ReadLine(line); });
  if (!root->Prune()) throw eInstDatError("Nothing to install.");
  return root;
}
