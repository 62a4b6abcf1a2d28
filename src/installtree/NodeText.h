#pragma once
// The text fields of installation-tree nodes, held compactly: a big install.dat has
// hundreds of thousands of them, most only a few characters long. Both kinds read like a
// std::string (views, comparisons, "+" with strings) and take any string on assignment.
//   tNodeText  16 bytes: up to 15 characters in place, a longer text in node memory
//              (NodeArena.h), never a heap block of its own. Its characters may be
//              rewritten in place (the name-case conversion does).
//   tInlineId  10 bytes: an identifier of at most kMaxIdLength characters, in place.

#include <bit>
#include <compare>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "strutil/StrUtil.h"

// What both kinds offer on top of their View().
template <class tSelf>
class tTextReading {
 public:
  static constexpr std::size_t npos = std::string::npos;

  operator std::string_view() const noexcept { return Text(); }
  operator std::string() const { return std::string(Text()); }
  std::string Str() const { return std::string(Text()); }

  std::size_t size() const noexcept { return Text().size(); }
  bool empty() const noexcept { return Text().empty(); }
  char operator[](std::size_t i) const noexcept { return Text()[i]; }
  char front() const noexcept { return Text().front(); }
  char back() const noexcept { return Text().back(); }
  const char* begin() const noexcept { return Text().data(); }
  const char* end() const noexcept { return Text().data() + Text().size(); }
  std::string substr(std::size_t pos, std::size_t n = npos) const { return std::string(Text().substr(pos, n)); }
  std::size_t find(char c, std::size_t pos = 0) const noexcept { return Text().find(c, pos); }
  std::size_t find(std::string_view s, std::size_t pos = 0) const noexcept { return Text().find(s, pos); }

  friend bool operator==(const tSelf& a, std::string_view b) noexcept { return a.View() == b; }
  friend std::strong_ordering operator<=>(const tSelf& a, std::string_view b) noexcept { return a.View() <=> b; }
  friend std::string operator+(const tSelf& a, std::string_view b) { return Join(a.View(), b); }
  friend std::string operator+(std::string_view a, const tSelf& b) { return Join(a, b.View()); }
  friend std::string operator+(const tSelf& a, const tSelf& b) { return Join(a.View(), b.View()); }
  friend std::string operator+(const tSelf& a, char b) { return Join(a.View(), std::string_view(&b, 1)); }
  friend std::ostream& operator<<(std::ostream& out, const tSelf& text) { return out << text.View(); }

 private:
  std::string_view Text() const noexcept { return static_cast<const tSelf&>(*this).View(); }
  static std::string Join(std::string_view a, std::string_view b) {
    std::string r;
    r.reserve(a.size() + b.size());
    r.append(a).append(b);
    return r;
  }
};

class tNodeText : public tTextReading<tNodeText> {
 public:
  tNodeText() noexcept { MakeEmpty(); }
  explicit tNodeText(std::string_view text) { Init(text); }
  explicit tNodeText(const char* text) { Init(text); }
  explicit tNodeText(const std::string& text) { Init(text); }
  tNodeText(const tNodeText& other) : tTextReading() { Init(other.View()); }
  tNodeText(tNodeText&& other) noexcept : tTextReading() {
    std::memcpy(Raw, other.Raw, sizeof Raw);
    other.MakeEmpty();
  }
  ~tNodeText() { Release(); }

  tNodeText& operator=(std::string_view text) {
    if (IsFar() || text.size() > kInline) return AssignFar(text);
    CopyInline(text);  // may be a part of this very text
    return *this;
  }
  tNodeText& operator=(const char* text) { return *this = std::string_view(text); }
  tNodeText& operator=(const std::string& text) { return *this = std::string_view(text); }
  tNodeText& operator=(const tNodeText& other) { return *this = other.View(); }
  tNodeText& operator=(tNodeText&& other) noexcept;

  std::string_view View() const noexcept { return {data(), size()}; }
  // Always followed by a NUL.
  const char* data() const noexcept { return IsFar() ? Far() : Raw; }
  const char* c_str() const noexcept { return data(); }
  std::size_t size() const noexcept { return IsFar() ? FarSize() : kInline - std::size_t(Tag()); }
  // The characters, to be rewritten in place; the length stays.
  std::span<char> Chars() noexcept { return {const_cast<char*>(data()), size()}; }

 private:
  // In place: the characters, a NUL, and in the last byte 15 minus the length (so a text of
  // 15 characters ends in a zero byte). Far: the address and the length of the characters
  // in node memory, and kFarTag in the last byte.
  static constexpr std::size_t kInline = 15;
  static constexpr unsigned char kFarTag = 0xFF;

  unsigned char Tag() const noexcept { return static_cast<unsigned char>(Raw[kInline]); }
  bool IsFar() const noexcept { return Tag() == kFarTag; }
  const char* Far() const noexcept {
    const char* p;
    std::memcpy(&p, Raw, sizeof p);
    return p;
  }
  std::size_t FarSize() const noexcept {
    uint32_t n;
    std::memcpy(&n, Raw + sizeof(char*), sizeof n);
    return n;
  }
  void MakeEmpty() noexcept { SetInlineSize(0); }
  void SetInlineSize(std::size_t n) noexcept {
    Raw[n] = 0;
    Raw[kInline] = static_cast<char>(kInline - n);
  }
  // Fills an empty or released text.
  void Init(std::string_view text) {
    if (text.size() > kInline) return InitFar(text);
    CopyInline(text);
  }
  // Up to kInline characters in place, without a library call: every byte is read before
  // the first is written, so the text may lie within Raw.
  void CopyInline(std::string_view text) noexcept {
    const char* src = text.data();
    const std::size_t n = text.size();
    if (n >= 8) {
      uint64_t head, tail;
      std::memcpy(&head, src, 8);
      std::memcpy(&tail, src + n - 8, 8);
      std::memcpy(Raw, &head, 8);
      std::memcpy(Raw + n - 8, &tail, 8);
    } else if (n >= 4) {
      uint32_t head, tail;
      std::memcpy(&head, src, 4);
      std::memcpy(&tail, src + n - 4, 4);
      std::memcpy(Raw, &head, 4);
      std::memcpy(Raw + n - 4, &tail, 4);
    } else if (n > 0) {
      const char first = src[0], middle = src[n / 2], last = src[n - 1];
      Raw[0] = first, Raw[n / 2] = middle, Raw[n - 1] = last;
    }
    SetInlineSize(n);
  }
  void InitFar(std::string_view text);
  tNodeText& AssignFar(std::string_view text);
  void Release() noexcept;

  alignas(char*) char Raw[16];
};

// Identifier: the parent's identifier plus one character; at most 10 characters.
constexpr std::size_t kMaxIdLength = 10;
inline constexpr const char* kIdTooLong = "Identifier longer than 10 characters.";

class tInlineId : public tTextReading<tInlineId> {
 public:
  tInlineId() noexcept = default;
  // Raises eInstDatError for an identifier longer than kMaxIdLength, std::invalid_argument
  // for one that holds a NUL.
  explicit tInlineId(std::string_view id) { *this = id; }
  tInlineId& operator=(std::string_view id) {
    if (id.size() > kMaxIdLength) Refuse(id);
    char copy[kMaxIdLength] = {};
    unsigned char nul = 1;
    for (std::size_t i = 0; i < id.size(); ++i) nul &= (copy[i] = id[i]) != 0;
    if (!nul) Refuse(id);
    std::memcpy(Chars, copy, sizeof Chars);
    return *this;
  }

  std::string_view View() const noexcept { return {Chars, size()}; }
  const char* data() const noexcept { return Chars; }
  // True when `text` starts with this identifier. A few characters: no library call.
  bool IsPrefixOf(std::string_view text) const noexcept {
    const std::size_t n = size();
    if (text.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (Chars[i] != text[i]) return false;
    return true;
  }
  // The characters run up to the first NUL or to the end.
  std::size_t size() const noexcept {
    if constexpr (std::endian::native == std::endian::little) {
      // The first zero byte among the first eight, found in one step.
      uint64_t w;
      std::memcpy(&w, Chars, sizeof w);
      if (const uint64_t zero = ZeroBytes(w)) return static_cast<std::size_t>(std::countr_zero(zero)) / 8;
      return Chars[8] == 0 ? 8 : Chars[9] == 0 ? 9 : 10;
    } else {
      return strnlen(Chars, kMaxIdLength);
    }
  }

 private:
  [[noreturn]] static void Refuse(std::string_view id);
  char Chars[kMaxIdLength] = {};
};
