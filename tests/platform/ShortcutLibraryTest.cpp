/*
 * Tests the binding to the lnkhelp shortcut library: where LoadShortcutLibrary finds it, how
 * ShortcutStartMenuDir picks, maps and creates the Start Menu folder, and what ShortcutCreateLink
 * writes. Each case runs under a tPersonalityScope that maps drive letters to scratch directories,
 * together with tEnvScope values for INSTALL32_STARTMENU and USER. ParseLink decodes the written
 * links field by field and throws when a structure overruns the data or bytes are left unread, so
 * a malformed file fails its case instead of passing with only some fields checked. The fixture
 * skips when the library is missing and unloads it after every test.
 */
#include "platform/ShortcutLibrary.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>

#include "testutil/TestUtil.h"

using testutil::ReadFile;
using testutil::tChangeDir;
using testutil::tPersonalityScope;
using testutil::tTempDir;
using testutil::WriteFile;
namespace fs = testutil::fs;

namespace {

const std::string kBuiltLibrary = INSTALLER_BINARY_DIR "/tools/lnkhelp/lnkhelp.dll";

// Sets (or removes, for null) an environment variable for one scope.
class tEnvScope {
 public:
  // The old value is saved before anything changes, so the destructor can restore it or remove a
  // variable that did not exist before.
  tEnvScope(const char* name, const char* value) : Name(name) {
    if (const char* old = std::getenv(name)) Old = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~tEnvScope() {
    if (Old) ::setenv(Name, Old->c_str(), 1);
    else ::unsetenv(Name);
  }

 private:
  // Only the pointer is kept, so the name string must outlive the scope.
  const char* Name;
  std::optional<std::string> Old;
};

// Every path below `root`, relative to it.
std::set<std::string> Listing(const fs::path& root) {
  std::set<std::string> names;
  // Directories and files are both listed, so comparing two listings shows whether anything was
  // created.
  for (const auto& e : fs::recursive_directory_iterator(root)) names.insert(fs::relative(e.path(), root).string());
  return names;
}

class ShortcutLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kBuiltLibrary))
      GTEST_SKIP() << "lnkhelp.dll has not been built (looked for " << kBuiltLibrary << ")";
  }
  void TearDown() override { UnloadShortcutLibrary(); }
  // The library from the build tree; its folder comes as a host path.
  static bool LoadBuilt() { return LoadShortcutLibrary(fs::path(kBuiltLibrary).parent_path().string()); }
};

// --- a reader of shell link files, after the published format ---

constexpr uint32_t kHasLinkTargetIdList = 0x01, kHasLinkInfo = 0x02, kHasName = 0x04,
                   kHasRelativePath = 0x08, kHasWorkingDir = 0x10, kHasArguments = 0x20,
                   kHasIconLocation = 0x40, kIsUnicode = 0x80;

// Only the fields the tests compare are kept; the name, arguments and icon location are read past
// and dropped.
struct tParsedLink {
  uint32_t HeaderSize = 0, Flags = 0, Attributes = 0, FileSize = 0, ShowCommand = 0;
  uint8_t Clsid[16] = {};
  uint64_t WriteTime = 0;
  uint32_t LinkInfoFlags = 0, DriveType = 0;
  std::string LocalBasePath, CommonPathSuffix;
  std::optional<std::string> RelativePath, WorkingDir;
};

class tReader {
 public:
  explicit tReader(const std::string& data) : Data(data) {}
  // Reads a little-endian integer of 1 to 8 bytes: the loop starts at the highest byte and shifts
  // each lower one in, so the bytes 34 12 read as 0x1234.
  uint64_t Int(size_t at, int bytes) const {
    Need(at, bytes);
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | uint8_t(Data[at + i]);
    return v;
  }
  std::string Sz(size_t at, size_t end) const {  // zero-terminated, before `end`
    size_t zero = Data.find('\0', at);
    if (zero == std::string::npos || zero >= end) throw std::runtime_error("unterminated string at " + std::to_string(at));
    return Data.substr(at, zero - at);
  }
  // Every read passes through this check, so a truncated file throws instead of reading past the
  // buffer.
  void Need(size_t at, size_t n) const {
    if (at + n > Data.size()) throw std::runtime_error("truncated at offset " + std::to_string(at));
  }
  // Data is a reference, so the reader must not outlive the string it was built on.
  const std::string& Data;
};

// Parses the whole file; throws when a structure does not fit or bytes are left over.
tParsedLink ParseLink(const std::string& data) {
  tReader r(data);
  r.Need(0, 0x4C);
  tParsedLink link;
  link.HeaderSize = uint32_t(r.Int(0, 4));
  if (link.HeaderSize != 0x4C) throw std::runtime_error("header size " + std::to_string(link.HeaderSize));
  r.Need(4, 16);
  for (int i = 0; i < 16; ++i) link.Clsid[i] = uint8_t(data[4 + i]);
  link.Flags = uint32_t(r.Int(20, 4));
  link.Attributes = uint32_t(r.Int(24, 4));
  // Offsets 28 to 43 lie between the attributes and the write time and are not read.
  link.WriteTime = r.Int(44, 8);
  link.FileSize = uint32_t(r.Int(52, 4));
  link.ShowCommand = uint32_t(r.Int(60, 4));
  size_t at = 0x4C;
  // An ID list, if present, is skipped using its 2-byte size plus the size field itself; the tests
  // expect none.
  if (link.Flags & kHasLinkTargetIdList) at += 2 + r.Int(at, 2);
  if (link.Flags & kHasLinkInfo) {
    // size covers the whole LinkInfo block, so end marks where the next structure starts, whatever
    // is read inside the block.
    size_t size = r.Int(at, 4), headerSize = r.Int(at + 4, 4);
    r.Need(at, size);
    size_t end = at + size;
    if (headerSize < 0x1C || headerSize > size) throw std::runtime_error("LinkInfo header size");
    link.LinkInfoFlags = uint32_t(r.Int(at + 8, 4));
    // Bit 1 of the LinkInfo flags means a volume ID and local base path follow; their offsets are
    // relative to the start of the block.
    if (link.LinkInfoFlags & 1) {
      size_t volume = at + r.Int(at + 12, 4);
      size_t volumeSize = r.Int(volume, 4);
      // The volume ID must be larger than 0x10 bytes and must lie inside the LinkInfo block.
      if (volumeSize <= 0x10 || volume + volumeSize > end) throw std::runtime_error("VolumeID size");
      link.DriveType = uint32_t(r.Int(volume + 4, 4));
      // The label is read only to check that its terminator comes before the volume ID ends.
      r.Sz(volume + r.Int(volume + 12, 4), volume + volumeSize);  // the label
      link.LocalBasePath = r.Sz(at + r.Int(at + 16, 4), end);
    }
    // The suffix offset is read whether or not bit 1 is set.
    link.CommonPathSuffix = r.Sz(at + r.Int(at + 24, 4), end);
    at = end;
  }
  // Reads one optional string: a 2-byte character count, then that many 2-byte units when the
  // Unicode flag is set, or that many single bytes otherwise, with at moved past it. An unset flag
  // returns nullopt and leaves at where it was.
  auto counted = [&](uint32_t flag) -> std::optional<std::string> {
    if (!(link.Flags & flag)) return std::nullopt;
    size_t count = r.Int(at, 2);
    at += 2;
    std::string text;
    if (link.Flags & kIsUnicode) {
      for (size_t i = 0; i < count; ++i, at += 2) {
        uint64_t unit = r.Int(at, 2);
        if (unit > 0x7F) throw std::runtime_error("non-ASCII character in a test string");
        text += char(unit);
      }
    } else {
      r.Need(at, count);
      text = data.substr(at, count);
      at += count;
    }
    return text;
  };
  // The strings follow each other in this order, so each one must be read, even when dropped, for
  // the next to line up.
  counted(kHasName);
  link.RelativePath = counted(kHasRelativePath);
  link.WorkingDir = counted(kHasWorkingDir);
  counted(kHasArguments);
  counted(kHasIconLocation);
  // Each extra block starts with a 4-byte size that includes that field itself; a size below 4 is
  // the terminal block, which takes 4 bytes.
  for (;;) {  // extra data blocks up to the terminal block
    uint64_t size = r.Int(at, 4);
    if (size < 4) {
      at += 4;
      break;
    }
    r.Need(at, size);
    at += size;
  }
  if (at != data.size()) throw std::runtime_error(std::to_string(data.size() - at) + " bytes after the link data");
  return link;
}

// Turns the host file's modification time into 100-nanosecond ticks, with the seconds shifted by a
// constant offset; for example, 0 seconds and 500 ns give 11644473600 × 10000000 + 5.
uint64_t FileTimeOf(const std::string& hostPath) {
  struct stat st {};
  ::stat(hostPath.c_str(), &st);
  return (uint64_t(st.st_mtim.tv_sec) + 11644473600u) * 10000000u + uint64_t(st.st_mtim.tv_nsec) / 100;
}

}  // namespace

TEST(ShortcutLibraryLoad, MissingLibraryAnswersAsAbsent) {
  tTempDir tmp;
  tPersonalityScope win(psWin32, "C=" + tmp.Path.string());
  tChangeDir cd(tmp.Path);
  fs::create_directories(tmp.Path / "Menu");
  EXPECT_FALSE(LoadShortcutLibrary(tmp.Path.string()));
  EXPECT_EQ(ShortcutStartMenuDir(), "");
  EXPECT_FALSE(ShortcutCreateLink("C:\\Menu\\x.Lnk", "C:\\x.exe"));
  EXPECT_FALSE(fs::exists(tmp.Path / "Menu" / "x.Lnk"));
  UnloadShortcutLibrary();  // harmless when nothing is bound
}

// A shared library that loads but has none of the entry points: the math library.
std::string LibraryWithoutEntryPoints() {
  Dl_info info{};
  // The cast picks the double overload of cbrt, so its address is unambiguous.
  if (!::dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&::cbrt)), &info) || !info.dli_fname ||
      std::string(info.dli_fname).find("libm") == std::string::npos)
    return std::string();
  return info.dli_fname;
}

TEST_F(ShortcutLibraryTest, LoadsFromTheProgramFolderThenTheCurrentDirectory) {
  // real: lnkhelp.dll; plain: a library without the entry points; bogus: not a library.
  enum tCopy { none, real, plain, bogus };
  struct tCase {
    const char* what;
    tCopy inProgram, inCurrent;
    std::string programDir;  // "HOST" stands for the host path of the program folder
    bool loaded, answers;
    tPersonality personality = psWin32;
    const char* currentName = "lnkhelp.dll";
  };
  // The program folder is tried first, given as a host path or as a drive path in any case, and
  // its copy is used as soon as it loads, even without entry points, in which case every call
  // answers as if absent. A copy that does not load falls through to the current directory, where
  // the name's case does not matter. Under Linux the library loads but cannot map C:\Menu.
  const std::vector<tCase> cases = {
      {"nothing anywhere", none, none, "HOST", false, false},
      {"files that do not load count as absent", bogus, bogus, "C:\\Prog", false, false},
      {"program folder as a host path, before the current directory", real, plain, "HOST", true, true},
      {"program folder as an engine path in other case", real, plain, "c:\\PROG\\", true, true},
      {"the program folder's library wins even without entry points", plain, real, "C:\\Prog", true, false},
      {"current directory, name in other case", none, real, "C:\\Prog", true, true, psWin32, "LNKHELP.DLL"},
      {"current directory when the program folder's copy does not load", bogus, real, "HOST", true, true},
      {"no program folder", none, real, "", true, true},
      {"Linux: current directory; no drives to answer with", none, real, "", true, false, psLinux},
  };
  const std::string plainLibrary = LibraryWithoutEntryPoints();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (plainLibrary.empty() && (c.inProgram == plain || c.inCurrent == plain)) {
      ADD_FAILURE() << "no shared math library found to stand in for a library without entry points";
      continue;
    }
    tTempDir tmp;
    fs::path prog = tmp.Path / "Prog", work = tmp.Path / "Work";
    fs::create_directories(prog);
    fs::create_directories(work);
    // A bogus copy is a short text file that dlopen cannot load.
    auto place = [&](tCopy copy, const fs::path& file) {
      if (copy == real) fs::copy_file(kBuiltLibrary, file);
      if (copy == plain) fs::copy_file(plainLibrary, file);
      if (copy == bogus) WriteFile(file.string(), "MZ\x90 not a library here");
    };
    place(c.inProgram, prog / "lnkhelp.dll");
    place(c.inCurrent, work / c.currentName);
    // C maps to tmp, so C:\Menu is tmp/Menu and C:\Prog is the Prog folder made above.
    tPersonalityScope scope(c.personality, "C=" + tmp.Path.string());
    tEnvScope menu("INSTALL32_STARTMENU", "C:\\Menu");
    // The scopes end in reverse order at the end of each iteration, restoring the working
    // directory, the variable and the personality for the next case.
    tChangeDir cd(work);

    EXPECT_EQ(LoadShortcutLibrary(c.programDir == "HOST" ? prog.string() : c.programDir), c.loaded);
    EXPECT_EQ(ShortcutStartMenuDir(), c.answers ? "C:\\Menu" : "");
    EXPECT_EQ(ShortcutCreateLink("C:\\Menu\\x.Lnk", "C:\\Prog\\x.exe"), c.answers);
    EXPECT_EQ(fs::exists(tmp.Path / "Menu" / "x.Lnk"), c.answers);
    UnloadShortcutLibrary();
  }
}

TEST_F(ShortcutLibraryTest, StartMenuIsFoundAndCreatedOnTheMappedDrive) {
  struct tCase {
    const char* startMenu;  // INSTALL32_STARTMENU, null: unset
    const char* user;       // USER, null: unset
    std::string answer;
    std::string hostDir;                // below the scratch directory
    std::vector<std::string> existing;  // directories made before
    std::string absent;                 // must not appear
  };
  const std::string tail = "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu";
  const std::string hostTail = "/AppData/Roaming/Microsoft/Windows/Start Menu";
  // USER unset or containing .. falls back to user. An existing directory in another case,
  // USERS/Tester, is reused instead of making Users. An explicit folder is answered with an
  // upper-case drive, backslashes and no trailing separator, and its host path follows the case of
  // directories already on disk.
  const std::vector<tCase> cases = {
      {nullptr, "tester", "C:\\Users\\tester" + tail, "c/Users/tester" + hostTail, {}, ""},
      {nullptr, nullptr, "C:\\Users\\user" + tail, "c/Users/user" + hostTail, {}, ""},
      {nullptr, "../x", "C:\\Users\\user" + tail, "c/Users/user" + hostTail, {}, ""},
      {"", "tester", "C:\\Users\\tester" + tail, "c/Users/tester" + hostTail, {}, ""},
      {nullptr, "tester", "C:\\Users\\tester" + tail, "c/USERS/Tester" + hostTail, {"c/USERS/Tester"}, "c/Users"},
      {"D:\\Menus\\Start\\", "tester", "D:\\Menus\\Start", "d/Menus/Start", {}, "c/Users"},
      {"d:/menus/start", "tester", "D:\\menus\\start", "d/Menus/start", {"d/Menus"}, "d/menus"},
      {"D:\\Menu", "tester", "D:\\Menu", "d/Menu", {"d/Menu"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("INSTALL32_STARTMENU=") + (c.startMenu ? c.startMenu : "(unset)") +
                 " USER=" + (c.user ? c.user : "(unset)"));
    tTempDir tmp;
    fs::create_directories(tmp.Path / "c");
    fs::create_directories(tmp.Path / "d");
    for (const auto& dir : c.existing) fs::create_directories(tmp.Path / dir);
    tPersonalityScope win(psWin32, "C=" + (tmp / "c") + ";D=" + (tmp / "d"));
    tEnvScope menu("INSTALL32_STARTMENU", c.startMenu);
    tEnvScope user("USER", c.user);
    ASSERT_TRUE(LoadBuilt());
    EXPECT_EQ(ShortcutStartMenuDir(), c.answer);
    EXPECT_TRUE(fs::is_directory(tmp.Path / c.hostDir)) << c.hostDir;
    if (!c.absent.empty()) {
      EXPECT_FALSE(fs::exists(tmp.Path / c.absent)) << c.absent;
    }
    EXPECT_EQ(ShortcutStartMenuDir(), c.answer) << "second call, folder already there";
  }
}

TEST_F(ShortcutLibraryTest, StartMenuIsEmptyWhenItCannotBeMappedOrMade) {
  struct tCase {
    const char* what;
    const char* startMenu;
    std::string driveMap;  // "@" stands for the scratch directory
    tPersonality personality = psWin32;
    std::string file;  // a plain file made before, below the scratch directory
  };
  const std::vector<tCase> cases = {
      {"unmapped drive", "Q:\\Start Menu", "C=@/c", psWin32, ""},
      {"drive mapped to a missing directory", nullptr, "C=@/nowhere", psWin32, ""},
      {"root of a drive mapped to a missing directory", "C:\\", "C=@/nowhere", psWin32, ""},
      {"relative path", "Start Menu", "C=@/c", psWin32, ""},
      {"path without a drive", "\\Start Menu", "C=@/c", psWin32, ""},
      {"a file in the folder's place", "C:\\Menu", "C=@/c", psWin32, "c/Menu"},
      {"a file on the way", "C:\\File\\Menu", "C=@/c", psWin32, "c/File"},
      {"Linux personality has no drives", "C:\\Menu", "C=@/c", psLinux, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tTempDir tmp;
    fs::create_directories(tmp.Path / "c");
    if (!c.file.empty()) WriteFile(tmp / c.file, "x");
    std::string map = c.driveMap;
    // Only the first @ is replaced, and every row has exactly one.
    map.replace(map.find('@'), 1, tmp.Path.string());
    tPersonalityScope scope(c.personality, map);
    tEnvScope menu("INSTALL32_STARTMENU", c.startMenu);
    // The working directory is tmp/c, so the listing also shows that a relative path created
    // nothing there.
    tChangeDir cd(tmp.Path / "c");
    auto before = Listing(tmp.Path);
    ASSERT_TRUE(LoadBuilt());
    EXPECT_EQ(ShortcutStartMenuDir(), "");
    EXPECT_EQ(Listing(tmp.Path), before) << "nothing is created";
  }
}

TEST_F(ShortcutLibraryTest, StartMenuAnswerIsCutAt255Characters) {
  tTempDir tmp;
  tPersonalityScope win(psWin32, "C=" + tmp.Path.string());
  // Eleven-character segments are added to "C:" until there are at least 300 characters, that is 2
  // + 28 × 11 = 310, and only the first 255 come back.
  std::string longDir = "C:";
  while (longDir.size() < 300) longDir += "\\folder1234";
  tEnvScope menu("INSTALL32_STARTMENU", longDir.c_str());
  ASSERT_TRUE(LoadBuilt());
  EXPECT_EQ(ShortcutStartMenuDir(), longDir.substr(0, 255));
}

TEST_F(ShortcutLibraryTest, CreateLinkWritesAShellLinkToTheTarget) {
  tTempDir tmp;
  fs::create_directories(tmp.Path / "c/Menu/Programs/Orvane v2.1");
  fs::create_directories(tmp.Path / "c/Orvane/Menu");
  fs::create_directories(tmp.Path / "d");
  WriteFile(tmp / "c/Orvane/BIN/qx.exe", "12345");
  WriteFile(tmp / "d/tool.exe", "");
  tPersonalityScope win(psWin32, "C=" + (tmp / "c") + ";D=" + (tmp / "d"));
  ASSERT_TRUE(LoadBuilt());

  // The 16 class-identifier bytes that every written link must carry in its header.
  const uint8_t linkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
  struct tCase {
    std::string link, target;
    std::string hostLink, hostTarget;  // below the scratch directory; hostTarget "" when missing
    std::optional<std::string> relative;
    std::string workingDir;
    uint32_t attributes, size;
  };
  const std::string folder = "C:\\Menu\\Programs\\Orvane v2.1\\";
  // The relative path climbs from the link's folder to the target: three .. steps lead from
  // C:\Menu\Programs\Orvane v2.1 to C:\, and a link two levels above the target gets .\BIN\qx.exe.
  // A target on another drive gets no relative path. In these rows a file has attributes 0x20, the
  // folder 0x10 and a missing target 0, and size is the target's byte count. The link's case need
  // not match the disk, and the target is stored as typed.
  const std::vector<tCase> cases = {
      {folder + "Compiler.Lnk", "C:\\Orvane\\BIN\\qx.exe", "c/Menu/Programs/Orvane v2.1/Compiler.Lnk",
       "c/Orvane/BIN/qx.exe", "..\\..\\..\\Orvane\\BIN\\qx.exe", "C:\\Orvane\\BIN", 0x20, 5},
      {"c:\\MENU\\programs\\ORVANE V2.1\\Help.Lnk", "C:\\Orvane\\bin\\missing.hlp",
       "c/Menu/Programs/Orvane v2.1/Help.Lnk", "", "..\\..\\..\\Orvane\\bin\\missing.hlp", "C:\\Orvane\\bin", 0, 0},
      {folder + "Tool.Lnk", "D:\\tool.exe", "c/Menu/Programs/Orvane v2.1/Tool.Lnk", "d/tool.exe", std::nullopt,
       "D:\\", 0x20, 0},
      {folder + "Folder.Lnk", "C:\\Orvane\\BIN", "c/Menu/Programs/Orvane v2.1/Folder.Lnk", "c/Orvane/BIN",
       "..\\..\\..\\Orvane\\BIN", "C:\\Orvane", 0x10, 0},
      {"C:\\Orvane\\Readme.Lnk", "C:\\Orvane\\BIN\\qx.exe", "c/Orvane/Readme.Lnk", "c/Orvane/BIN/qx.exe",
       ".\\BIN\\qx.exe", "C:\\Orvane\\BIN", 0x20, 5},
      {"C:\\orvane\\menu\\x.Lnk", "C:\\ORVANE\\BIN\\qx.exe", "c/Orvane/Menu/x.Lnk", "c/Orvane/BIN/qx.exe",
       "..\\BIN\\qx.exe", "C:\\ORVANE\\BIN", 0x20, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("link " + c.link + " to " + c.target);
    ASSERT_TRUE(ShortcutCreateLink(c.link, c.target));
    std::string data = ReadFile(tmp / c.hostLink);
    tParsedLink parsed;
    // A parse failure is reported and the rest of that case is skipped, so one malformed link does
    // not stop the other cases.
    try {
      parsed = ParseLink(data);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "malformed link: " << e.what();
      continue;
    }
    EXPECT_EQ(parsed.HeaderSize, 0x4Cu);
    EXPECT_EQ(std::vector<uint8_t>(parsed.Clsid, parsed.Clsid + 16), std::vector<uint8_t>(linkClsid, linkClsid + 16));
    EXPECT_TRUE(parsed.Flags & kHasLinkInfo) << "flags " << parsed.Flags;
    EXPECT_FALSE(parsed.Flags & kHasLinkTargetIdList) << "flags " << parsed.Flags;
    EXPECT_EQ(parsed.ShowCommand, 1u) << "SW_SHOWNORMAL";
    EXPECT_EQ(parsed.Attributes, c.attributes);
    EXPECT_EQ(parsed.FileSize, c.size);
    // A missing target gives write time 0; otherwise the write time must equal the host file's
    // time as converted by FileTimeOf.
    EXPECT_EQ(parsed.WriteTime, c.hostTarget.empty() ? 0 : FileTimeOf(tmp / c.hostTarget));
    EXPECT_EQ(parsed.LinkInfoFlags, 1u) << "VolumeIDAndLocalBasePath only";
    EXPECT_EQ(parsed.DriveType, 3u) << "DRIVE_FIXED";
    EXPECT_EQ(parsed.LocalBasePath, c.target);
    EXPECT_EQ(parsed.CommonPathSuffix, "");
    EXPECT_EQ(parsed.RelativePath, c.relative);
    EXPECT_EQ(parsed.WorkingDir, c.workingDir);
  }
  // Readme.Lnk and x.Lnk were written elsewhere, so only four links belong in this folder.
  EXPECT_EQ(Listing(tmp.Path / "c/Menu/Programs/Orvane v2.1"),
            (std::set<std::string>{"Compiler.Lnk", "Help.Lnk", "Tool.Lnk", "Folder.Lnk"}))
      << "nothing but the links is left in the folder";

  // A second link of the same name replaces the first.
  ASSERT_TRUE(ShortcutCreateLink(folder + "Compiler.Lnk", "D:\\tool.exe"));
  EXPECT_EQ(ParseLink(ReadFile(tmp / "c/Menu/Programs/Orvane v2.1/Compiler.Lnk")).LocalBasePath, "D:\\tool.exe");
}

TEST_F(ShortcutLibraryTest, CreateLinkFailsWithoutLeavingAFile) {
  struct tCase {
    const char* what;
    std::string link, target;
    tPersonality personality = psWin32;
  };
  // Each row fails for a different reason: a missing folder, an unmapped or missing drive, a link
  // path that is an existing directory, or the Linux personality, which has no drives.
  const std::vector<tCase> cases = {
      {"missing folder", "C:\\Menu\\Nowhere\\x.Lnk", "C:\\x.exe"},
      {"unmapped drive", "Q:\\x.Lnk", "C:\\x.exe"},
      {"link without a drive", "Menu\\x.Lnk", "C:\\x.exe"},
      {"target without a drive", "C:\\Menu\\x.Lnk", "x.exe"},
      {"link names a folder", "C:\\Menu\\Sub", "C:\\x.exe"},
      {"Linux personality has no drives", "C:\\Menu\\x.Lnk", "C:\\x.exe", psLinux},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": link " + c.link + " to " + c.target);
    tTempDir tmp;
    fs::create_directories(tmp.Path / "c/Menu/Sub");
    tPersonalityScope scope(c.personality, "C=" + (tmp / "c"));
    tChangeDir cd(tmp.Path / "c");
    auto before = Listing(tmp.Path);
    ASSERT_TRUE(LoadBuilt());
    EXPECT_FALSE(ShortcutCreateLink(c.link, c.target));
    EXPECT_EQ(Listing(tmp.Path), before) << "nothing is created";
  }
}

TEST_F(ShortcutLibraryTest, WithoutAPathMapperTheLibraryFailsCleanly) {
  tTempDir tmp;
  fs::create_directories(tmp.Path / "Menu");
  tPersonalityScope win(psWin32, "C=" + tmp.Path.string());
  tEnvScope menu("INSTALL32_STARTMENU", "C:\\Menu");
  // The library is opened directly, bypassing LoadShortcutLibrary, so that the path mapper can be
  // set to null.
  void* handle = ::dlopen(kBuiltLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << ::dlerror();
  // These function pointer types must match the library's exports, because dlsym cannot check a
  // signature.
  auto setMapper = reinterpret_cast<void (*)(int (*)(const char*, char*, int))>(::dlsym(handle, "IcoSetPathMapper"));
  auto init = reinterpret_cast<const char* (*)()>(::dlsym(handle, "IcoInit"));
  auto create = reinterpret_cast<unsigned char (*)(const char*, const char*)>(::dlsym(handle, "IcoCreateLink"));
  ASSERT_TRUE(setMapper && init && create);
  setMapper(nullptr);
  EXPECT_STREQ(init(), "");
  EXPECT_EQ(create("C:\\Menu\\x.Lnk", "C:\\x.exe"), 0);
  // Only the Menu directory made above may exist afterwards.
  EXPECT_EQ(Listing(tmp.Path), std::set<std::string>{"Menu"});
  ::dlclose(handle);
}

TEST_F(ShortcutLibraryTest, AfterUnloadingCallsAnswerAsAbsent) {
  tTempDir tmp;
  fs::create_directories(tmp.Path / "Menu");
  tPersonalityScope win(psWin32, "C=" + tmp.Path.string());
  tEnvScope menu("INSTALL32_STARTMENU", "C:\\Menu");
  ASSERT_TRUE(LoadBuilt());
  ASSERT_EQ(ShortcutStartMenuDir(), "C:\\Menu");
  // Once the library is unloaded, later calls answer as if no library had been found.
  UnloadShortcutLibrary();
  EXPECT_EQ(ShortcutStartMenuDir(), "");
  EXPECT_FALSE(ShortcutCreateLink("C:\\Menu\\x.Lnk", "C:\\x.exe"));
  EXPECT_FALSE(fs::exists(tmp.Path / "Menu" / "x.Lnk"));
}
