/*
 * Turns the program's byte texts into screen characters and back, and lays them out. ToWide first
 * tries DecodeUtf8 and falls back to reading every byte through Cp437Char when the text is not
 * well-formed UTF-8 or holds only ASCII; either way control bytes get code page 437 glyphs and
 * tabs become blanks. CutText uses the same decoder to decide whether a cut must avoid splitting a
 * character. WordWrap, HotKeyText and PlainText work on bytes, so their widths and limits count
 * bytes.
 */
#include "ui/ScreenText.h"

#include "platform/WideText.h"

namespace ui {

namespace {

// Code page 437, bytes 0x80 to 0xFF.
const char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Code page 437 glyphs for the control bytes 0x00 to 0x1F.
const char16_t kCp437Low[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Decodes `s` as UTF-8; false when it is not well-formed or holds no multi-byte sequence.
// A sequence cut off by the end of the text (a line cut to its length limit) is dropped.
bool DecodeUtf8(const std::string& s, std::wstring& out) {
  bool multi = false;
  out.clear();
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += wchar_t(c);
      ++i;
      continue;
    }
    // Sequence length from the lead byte: C2 to DF two, E0 to EF three, F0 to F4 four;
    // continuation bytes and C0 or C1, which could only start an overlong pair, give 0, and F5 and
    // up are refused on the next line.
    int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    if (c >= 0xF5 || len == 0) return false;
    // A sequence cut off by the end must hold only continuation bytes; the fragment is then
    // dropped, and the text counts as UTF-8 only if an earlier character was multi-byte.
    if (i + len > s.size()) {
      for (std::size_t k = i + 1; k < s.size(); ++k)
        if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return false;
      return multi;
    }
    uint32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (int k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses overlong three- and four-byte forms, values past U+10FFFF and surrogates.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    out += wchar_t(cp);
    multi = true;
    i += len;
  }
  return multi;
}

}  // namespace

wchar_t Cp437Char(unsigned char byte) {
  // Checked before the table, so a tab shows as a blank rather than the table's glyph for that
  // byte.
  if (byte == '\t') return L' ';
  if (byte < 0x20) return wchar_t(kCp437Low[byte]);
  if (byte == 0x7F) return L'\x2302';
  if (byte < 0x80) return wchar_t(byte);
  return wchar_t(kCp437High[byte - 0x80]);
}

std::wstring ToWide(const std::string& bytes) {
  std::wstring out;
  if (DecodeUtf8(bytes, out)) {
    for (auto& c : out)
      if (c < 0x20) c = Cp437Char(static_cast<unsigned char>(c));
    return out;
  }
  out.clear();
  out.reserve(bytes.size());
  for (char c : bytes) out += Cp437Char(static_cast<unsigned char>(c));
  return out;
}

std::string CutText(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::wstring chars;
  std::size_t end = limit;
  // Only a text that decodes as UTF-8 is cut on a character boundary: with limit 3, the bytes
  // "ab", C3, A9 stop at 2 and give "ab", as byte 3 is a continuation byte.
  if (DecodeUtf8(text, chars))
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::vector<std::string> WordWrap(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  if (width == 0) width = 1;
  std::size_t i = 0;
  while (i < text.size()) {
    // One paragraph up to the next forced break.
    std::size_t end = text.find_first_of("\r\n", i);
    std::string para = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
    // A "\r\n" pair counts as one break, so it gives no extra empty line; a break at the very end
    // adds no line either.
    i = end == std::string::npos ? text.size() : end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    if (para.empty()) {
      lines.emplace_back();
      continue;
    }
    std::size_t p = 0;
    while (p < para.size()) {
      if (para.size() - p <= width) {
        lines.push_back(para.substr(p));
        break;
      }
      // With width 5, "hello world" finds the blank at 5, emits "hello" and goes on at "world",
      // which then fits whole.
      std::size_t cut = para.rfind(' ', p + width);
      // No blank after p within the next width bytes: the word is cut hard at width bytes.
      if (cut == std::string::npos || cut <= p) {
        lines.push_back(para.substr(p, width));
        p += width;
      } else {
        std::size_t e = cut;
        while (e > p && para[e - 1] == ' ') --e;
        lines.push_back(para.substr(p, e - p));
        p = cut + 1;
      }
      while (p < para.size() && para[p] == ' ') ++p;
    }
  }
  return lines;
}

std::string HotKeyText(const std::string& tildeText) {
  std::string out;
  bool open = false;
  for (char c : tildeText) {
    if (c == '~') {
      // Only the opening "~" of a pair writes "&": "I~n~stall" gives "I&nstall".
      if (!open) out += '&';
      open = !open;
    } else if (c == '&') {
      out += "&&";
    } else {
      out += c;
    }
  }
  return out;
}

std::string PlainText(const std::string& tildeText) {
  std::string out;
  for (char c : tildeText)
    if (c != '~') out += c;
  return out;
}

std::string FromWide(const std::wstring& chars) {
  std::string out;
  for (wchar_t wc : chars) AppendUtf8(static_cast<char32_t>(wc), out);
  return out;
}

}  // namespace ui
