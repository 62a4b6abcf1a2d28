/*
 * Checks the string and file-name helpers: cutting, searching and trimming text, strict integer
 * parsing, a bounded byte search, and path parts under each personality. It also covers directory
 * creation, line reading, case-insensitive replacement, caret escaping and the check for names
 * that would leave their directory. Personality-dependent cases use tPersonalityScope, the Win32
 * ones with drive C mapped onto a temporary directory.
 */
#include "strutil/StrUtil.h"

#include <gtest/gtest.h>

#include "testutil/TestUtil.h"

using testutil::tPersonalityScope;
using testutil::tTempDir;

TEST(StrUtil, CutAtSplitsAtTheFirstSeparator) {
  struct tCase {
    std::string text, head, rest;
  };
  for (const auto& c : std::vector<tCase>{
           {"a|b|c", "a", "b|c"}, {"abc", "abc", ""}, {"|x", "", "x"}, {"", "", ""}, {"x|", "x", ""}}) {
    std::string text = c.text;
    // CutAt returns the text before the first separator and leaves only what follows it; without
    // one, the whole text is returned and text becomes empty.
    EXPECT_EQ(CutAt('|', text), c.head) << "text: " << c.text;
    EXPECT_EQ(text, c.rest) << "text: " << c.text;
  }
}

TEST(StrUtil, PositionsAreOneBasedWithZeroForNotFound) {
  // LastPos gives the one-based start of the last match, 5 in "abcabc"; a needle longer than the
  // text gives 0.
  EXPECT_EQ(LastPos("b", "abcabc"), 5u);
  EXPECT_EQ(LastPos("x", "abc"), 0u);
  EXPECT_EQ(LastPos("abcd", "abc"), 0u);
  EXPECT_EQ(PosFrom("b", "abcabc", 1), 2u);
  // PosFrom's start is one-based and includes that position; a start of 0 finds nothing.
  EXPECT_EQ(PosFrom("b", "abcabc", 3), 5u);
  EXPECT_EQ(PosFrom("b", "abcabc", 6), 0u);
  EXPECT_EQ(PosFrom("b", "abc", 0), 0u);
  EXPECT_EQ(PosNoCase("{basedir}", "x{BaseDir}y"), 2u);
}

TEST(StrUtil, PiecesOfText) {
  EXPECT_EQ(LeftStr("abcdef", 3), "abc");
  EXPECT_EQ(LeftStr("ab", 5), "ab");
  // CopyFrom begins at a one-based position, so 3 keeps "cdef", and a start past the end gives "".
  EXPECT_EQ(CopyFrom("abcdef", 3), "cdef");
  EXPECT_EQ(CopyFrom("abc", 4), "");
  EXPECT_EQ(PadRight("abc", 5), "abc  ");
  // PadRight also cuts, so the result always has exactly the given width.
  EXPECT_EQ(PadRight("abc", 2), "ab");
  EXPECT_EQ(Spaces(3), "   ");
  EXPECT_EQ(Trim("\t  a b \r\n"), "a b");
  // NUL and \x01 are trimmed along with blanks and line ends.
  EXPECT_EQ(Trim(std::string("\0x\x01", 3)), "x");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(LimitText(std::string(300, 'x')).size(), 255u);
  EXPECT_TRUE(SameText("Patches", "pATCHES"));
  EXPECT_FALSE(SameText("Key ", "Key"));
}

TEST(StrUtil, ParseInt32AcceptsOnlyWholeDecimalNumbers) {
  struct tCase {
    std::string text;
    bool ok;
    int value;
  };
  for (const auto& c : std::vector<tCase>{{"2048", true, 2048},
                                          {"-5", true, -5},
                                          {"+7", true, 7},
                                          {"2147483647", true, 2147483647},
                                          {"-2147483648", true, -2147483647 - 1},
                                          {"2147483648", false, 0},
                                          {"99999999999999999999", false, 0},
                                          {"12abc", false, 0},
                                          {"", false, 0},
                                          {"-", false, 0},
                                          {"1 2", false, 0},
                                          {"0", true, 0},
                                          {"007", true, 7},
                                          {"999999999", true, 999999999},
                                          {"1000000000", true, 1000000000},
                                          {"12:", false, 0},
                                          {"/1", false, 0}}) {
    int v = 0;
    EXPECT_EQ(ParseInt32(c.text, v), c.ok) << "text: " << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << "text: " << c.text;
    }
  }
}

// The sought byte at every position of texts up to three words long, alone or twice, among
// neighbours one above and one below it and bytes with the top bit set; and texts without it.
TEST(StrUtil, FindCharFindsTheFirstOccurrenceAtEveryPosition) {
  for (char c : {'@', ']', '\x01', '\x80', '\xFF'}) {
    for (std::size_t n = 0; n <= 24; ++n) {
      std::string text(n, ' ');
      // The text is filled with c + 1, c - 1 and high bytes 0x80 + i, so matching a near value or
      // mishandling the top bit would show.
      for (std::size_t i = 0; i < n; ++i)
        text[i] = static_cast<char>(i % 3 == 0 ? c + 1 : i % 3 == 1 ? c - 1 : 0x80 + i);
      // Any filler equal to c becomes 'x', so the text really lacks c.
      for (std::size_t i = 0; i < n; ++i) text[i] = text[i] == c ? 'x' : text[i];
      const char* begin = text.data();
      EXPECT_EQ(FindChar(begin, begin + n, c), begin + n) << n << " bytes without " << int(c);
      for (std::size_t at = 0; at < n; ++at) {
        std::string with = text;
        with[at] = c;
        // A second c three bytes later checks that the first occurrence is returned.
        if (at + 3 < n) with[at + 3] = c;
        EXPECT_EQ(FindChar(with.data(), with.data() + n, c), with.data() + at) << n << " bytes, at " << at;
        // A range ending at the match must give its end pointer, the not-found result.
        EXPECT_EQ(FindChar(with.data(), with.data() + at, c), with.data() + at) << "the end bounds the search";
      }
    }
  }
}

TEST(StrUtil, FileNamePartsFollowThePersonality) {
  struct tCase {
    tPersonality p;
    std::string path, stripped, withSep;
  };
  for (const auto& c : std::vector<tCase>{{psLinux, "dir/sub/file.txt", "file.txt", "dir/sub/file.txt/"},
                                          {psLinux, "file.txt", "file.txt", "file.txt/"},
                                          {psLinux, "a\\b.txt", "a\\b.txt", "a\\b.txt/"},
                                          {psLinux, "", "", "/"},
                                          {psLinux, "/opt/", "", "/opt/"},
                                          {psWin32, "dir\\sub\\file.txt", "file.txt", "dir\\sub\\file.txt\\"},
                                          {psWin32, "", "", "\\"},
                                          {psWin32, "C:\\QX21\\", "", "C:\\QX21\\"}}) {
    // Under Linux a backslash is an ordinary character. IncludeTrailingSeparator adds the
    // personality's separator only when it is not already last, and returns it alone for an empty
    // path.
    tPersonalityScope scope(c.p);
    EXPECT_EQ(StripPath(c.path), c.stripped) << testutil::Name(c.p) << " path: " << c.path;
    EXPECT_EQ(IncludeTrailingSeparator(c.path), c.withSep) << testutil::Name(c.p) << " path: " << c.path;
  }
}

TEST(StrUtil, ForceExtensionUsesTheLastDotOfTheWholeName) {
  // The last dot of the whole string counts even inside a directory part, so "../pkg" keeps only
  // "." before ".rar"; without a dot the extension is appended.
  EXPECT_EQ(ForceExtension("../pkg", "rar"), "..rar");
  EXPECT_EQ(ForceExtension("pkg.dat", "rar"), "pkg.rar");
  EXPECT_EQ(ForceExtension("PKG", "rar"), "PKG.rar");
  EXPECT_EQ(ForceExtension("upd.v2/patch", "TXT"), "upd.TXT");
  EXPECT_EQ(ForceExtension("a.", "rar"), "a.rar");
}

TEST(StrUtil, ChangeFileExtLooksOnlyAtTheFileNamePart) {
  // Only dots after the last separator count, so "dir.d/setup" gets the extension appended, and
  // only the last extension of "a.b.bat" is replaced.
  EXPECT_EQ(ChangeFileExt("setup.cfg", ".INI"), "setup.INI");
  EXPECT_EQ(ChangeFileExt("setup", ".INI"), "setup.INI");
  EXPECT_EQ(ChangeFileExt("dir.d/setup", ".NEW"), "dir.d/setup.NEW");
  EXPECT_EQ(ChangeFileExt("a.b.bat", ".ORG"), "a.b.ORG");
}

TEST(StrUtil, FileAndDirectoryTests) {
  tTempDir tmp;
  testutil::WriteFile(tmp / "f.txt", "x");
  EXPECT_TRUE(FileExists(tmp / "f.txt"));
  // A directory is no file, and DirExists accepts a trailing separator.
  EXPECT_FALSE(FileExists(tmp.Path.string()));
  EXPECT_FALSE(FileExists(tmp / "none"));
  EXPECT_TRUE(DirExists(tmp.Path.string()));
  EXPECT_TRUE(DirExists(tmp.Path.string() + "/"));
  EXPECT_FALSE(DirExists(tmp / "f.txt"));
  EXPECT_FALSE(DirExists(tmp / "none"));
}

TEST(StrUtil, ForceDirsCreatesWhatIsMissingAndStopsAtAFile) {
  tTempDir tmp;
  EXPECT_TRUE(ForceDirs(tmp / "a/b/c"));
  EXPECT_TRUE(DirExists(tmp / "a/b/c"));
  // An existing tree succeeds again; a file as a component fails with nothing created beneath it.
  EXPECT_TRUE(ForceDirs(tmp / "a/b/c/")) << "all exist: nothing to do";
  testutil::WriteFile(tmp / "file", "x");
  EXPECT_FALSE(ForceDirs(tmp / "file/sub"));
  EXPECT_FALSE(DirExists(tmp / "file/sub"));
}

TEST(StrUtil, ForceDirsUnderWin32CreatesBelowTheMappedDrive) {
  tTempDir tmp;
  tPersonalityScope scope(psWin32, "C=" + tmp.Path.string());
  // The directories are made below the one mapped to C, and then found again with different case.
  EXPECT_TRUE(ForceDirs("C:\\QX21\\BIN\\"));
  EXPECT_TRUE(testutil::fs::is_directory(tmp.Path / "QX21" / "BIN"));
  EXPECT_TRUE(DirExists("c:\\qx21\\bin")) << "names match without regard to case";
}

TEST(StrUtil, ReadLineStripsLineEndsAndKeepsBinaryBytes) {
  tTempDir tmp;
  // CR LF and LF both end a line, the NUL stays inside the fourth line, and the final line is
  // returned without a line end.
  testutil::WriteFile(tmp / "t", std::string("a\r\nb\n\nc\0d\nlast", 14));
  tFilePtr f = Platform().OpenFile(tmp / "t", "rb");
  std::vector<std::string> lines;
  std::string line;
  while (ReadLine(f.get(), line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", std::string("c\0d", 3), "last"}));
}

TEST(StrUtil, ReplaceNoCaseScansOnlyTheOriginalText) {
  struct tCase {
    std::string text, by;
    bool firstOnly;
    std::string result;
  };
  for (const auto& c : std::vector<tCase>{{"{BASEDIR}\\bin;{basedir}", "/opt", false, "/opt\\bin;/opt"},
                                          {"{BaseDir}-{BASEDIR}", "x", true, "x-{BASEDIR}"},
                                          {"none", "x", false, "none"},
                                          {"{BASEDIR}", "{BASEDIR}{BASEDIR}", false, "{BASEDIR}{BASEDIR}"}}) {
    // Replacement text is not searched again, so a replacement holding the pattern cannot repeat;
    // firstOnly stops after one.
    EXPECT_EQ(ReplaceNoCase(c.text, "{BASEDIR}", c.by, c.firstOnly), c.result) << c.text << " by " << c.by;
  }
}

TEST(StrUtil, EscapeControlsShowsEveryControlCharacterInCaretForm) {
  // A control byte becomes '^' followed by the byte plus 64, so 0x01 gives ^A and ESC ^[; DEL
  // gives ^?.
  EXPECT_EQ(EscapeControls(std::string("a\x01" "b\x1b[2J\r\n\x7f\t", 11)), "a^Ab^[[2J^M^J^?^I");
  EXPECT_EQ(EscapeControls(std::string("x\0y", 3)), "x^@y");
  EXPECT_EQ(EscapeControls("plain ~ text \xe4\xf6"), "plain ~ text \xe4\xf6") << "8-bit characters stay";
}

TEST(StrUtil, CheckRelativeNameFindsNamesThatWouldLeaveTheirDirectory) {
  struct tCase {
    std::string name;
    tNameFault linux, win32;
  };
  const std::vector<tCase> cases = {
      {"bin", nfNone, nfNone},
      {"", nfNone, nfNone},
      {"bin/sub/", nfNone, nfNone},
      {"./a/.b/c..d/..e", nfNone, nfNone},
      {"..", nfParent, nfParent},
      {"../x", nfParent, nfParent},
      {"a/../../x", nfParent, nfParent},
      {"a\\..\\x", nfParent, nfParent},
      {"a/..", nfParent, nfParent},
      {"a/.../b", nfNone, nfParent},
      {"a/. ./b", nfNone, nfParent},
      {"/etc", nfAbsolute, nfAbsolute},
      {"\\windows", nfAbsolute, nfAbsolute},
      {"c:x", nfDrive, nfDrive},
      {"D:\\x", nfDrive, nfDrive},
      {"1:x", nfNone, nfNone},
      {std::string("a\0/../b", 7), nfControl, nfControl},
      {"a\x1b" "b", nfControl, nfControl},
  };
  for (tPersonality p : {psLinux, psWin32}) {
    tTempDir tmp;
    tPersonalityScope scope(p, "C=" + tmp.Path.string());
    // Under Win32 a component of only dots and spaces, such as "..." or ". .", also counts as a
    // parent. "1:x" is no drive since a drive needs a letter, and a control byte is reported ahead
    // of a later "..".
    for (const auto& c : cases)
      EXPECT_EQ(CheckRelativeName(c.name), p == psWin32 ? c.win32 : c.linux)
          << testutil::Name(p) << " '" << EscapeControls(c.name) << "'";
  }
}
