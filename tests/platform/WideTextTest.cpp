/*
 * Checks the conversions between UTF-8 and UTF-16, and the mapping of system error codes onto
 * errno values and their texts. Valid UTF-8 must convert back to the identical bytes. Malformed
 * UTF-8 must be refused, while UTF-16 from the system always converts, with lone surrogates
 * replaced. Codes without an errno equivalent are kept as kWin32ErrorBase plus the code.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/WideText.h"
#include "platform/Win32Errors.h"

namespace {

// Writes each byte as two hex digits and a space, so failure messages show bytes that may not
// print; buf holds those three characters plus the terminating NUL.
std::string Hex(const std::string& s) {
  std::string out;
  char buf[4];
  for (unsigned char c : s) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return out;
}

struct tUtf8Case {
  std::string Utf8;
  std::u16string Utf16;
};

TEST(WideText, ValidUtf8ConvertsBothWays) {
  const tUtf8Case cases[] = {
      {"", u""},
      {"C:\\ORVANE21\\bin\\qx.cmd", u"C:\\ORVANE21\\bin\\qx.cmd"},
      {"Gr\xC3\xBC\xC3\x9F" "e", u"Gr\u00FC\u00DFe"},
      {"\xE2\x82\xAC 5", u"\u20AC 5"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a pair of surrogates
      {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", u"\uFFFF\U0010FFFF"},
  };
  // Each case is checked in both directions, so the UTF-16 side must also encode back to exactly
  // the same bytes.
  for (const auto& c : cases) {
    std::u16string wide;
    ASSERT_TRUE(Utf8ToUtf16(c.Utf8, wide)) << Hex(c.Utf8);
    EXPECT_EQ(wide, c.Utf16) << Hex(c.Utf8);
    EXPECT_EQ(Utf16ToUtf8(wide), c.Utf8) << Hex(c.Utf8);
  }
}

TEST(WideText, InvalidUtf8IsRefusedNotGuessed) {
  const std::string cases[] = {
      "\x80",                 // a continuation byte alone
      "caf\xE9",              // Latin-1, not UTF-8
      "\xC0\xAF",             // overlong "/"
      "\xE0\x80\xAF",         // overlong "/" in three bytes
      "\xED\xA0\x80",         // an encoded surrogate
      "\xF4\x90\x80\x80",     // above U+10FFFF
      "\xE2\x82",             // cut off at the end
      "\xE2\x41\x41",         // cut off by an ASCII letter
      "\xFF",
  };
  for (const auto& c : cases) {
    std::u16string wide;
    EXPECT_FALSE(Utf8ToUtf16(c, wide)) << Hex(c);
  }
}

TEST(WideText, LoneSurrogateFromTheSystemBecomesReplacement) {
  // A high surrogate with no low one after it, and a low one standing alone, each become the
  // three-byte replacement character instead of failing the conversion.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(Win32Errors, SystemCodesMapOntoTheErrnoTheEngineTests) {
  struct tCase {
    uint32_t Code;
    int Errno;
  };
  const tCase cases[] = {
      {0, 0},        {2, ENOENT},    {3, ENOENT},       {5, EACCES},   {17, EXDEV},
      {80, EEXIST},  {183, EEXIST},  {112, ENOSPC},     {145, ENOTEMPTY}, {206, ENAMETOOLONG},
      {267, ENOTDIR}, {1113, EILSEQ}, {1921, ELOOP},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrnoFromWin32(c.Code), c.Errno) << "code " << c.Code;
}

TEST(Win32Errors, CodesWithoutAnErrnoKeepTheirNumber) {
  // ERROR_NOT_READY (an empty floppy or CD drive) and ERROR_SHARING_VIOLATION.
  EXPECT_EQ(ErrnoFromWin32(21), kWin32ErrorBase + 21);
  EXPECT_EQ(ErrnoFromWin32(32), kWin32ErrorBase + 32);
  EXPECT_EQ(StandardErrorText(kWin32ErrorBase + 21), nullptr);
}

#ifdef __GLIBC__
TEST(Win32Errors, TextsAreWordedAsOnLinux) {
  for (int err : {ENOENT, EACCES, EEXIST, EXDEV, ENOTDIR, EISDIR, EINVAL, ENOSPC, EROFS, ENAMETOOLONG,
                  ENOTEMPTY, ELOOP, EILSEQ, EBADF, ENOMEM, EMFILE, EIO, EBUSY, ENOEXEC, ECANCELED, ENOTSUP}) {
    // Checked for null first so EXPECT_STREQ never receives a null pointer.
    ASSERT_NE(StandardErrorText(err), nullptr) << err;
    EXPECT_STREQ(StandardErrorText(err), std::strerror(err)) << err;
  }
}
#endif

}  // namespace
