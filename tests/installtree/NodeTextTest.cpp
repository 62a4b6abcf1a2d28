#include "installtree/NodeText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "installtree/Errors.h"

namespace {

// Lengths on both sides of the in-place limit, up to what an install.dat field holds and beyond.
const std::vector<std::size_t> kLengths = {0, 1, 7, 14, 15, 16, 17, 100, 255, 1000};

std::string Sample(std::size_t n, char first = 'a') {
  std::string s(n, ' ');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(first + i % 26);
  return s;
}

}  // namespace

// Every length, through construction, copying, moving and assignment between every pair of
// lengths: the text is what was given, NUL-terminated, and the source of a copy unchanged.
TEST(NodeText, KeepsTheTextThroughCopiesMovesAndAssignments) {
  for (std::size_t from : kLengths) {
    for (std::size_t to : kLengths) {
      SCOPED_TRACE("from " + std::to_string(from) + " to " + std::to_string(to) + " characters");
      const std::string a = Sample(from, 'a'), b = Sample(to, 'A');
      tNodeText text(a);
      EXPECT_EQ(text, a);
      EXPECT_EQ(text.size(), a.size());
      EXPECT_EQ(text.c_str()[a.size()], '\0');

      tNodeText copy(text);
      copy = b;
      EXPECT_EQ(copy, b);
      EXPECT_EQ(copy.c_str()[b.size()], '\0');
      EXPECT_EQ(text, a) << "the copy's source";

      tNodeText moved(std::move(copy));
      EXPECT_EQ(moved, b);
      EXPECT_TRUE(copy.empty()) << "a moved-from text is empty";
      moved = text;
      EXPECT_EQ(moved, a);
      text = std::move(moved);
      EXPECT_EQ(text, a);
      tNodeText other(b);
      other = tNodeText(a);
      EXPECT_EQ(other, a);
    }
  }
}

// A text assigned a part of itself, and rewritten in place through Chars().
TEST(NodeText, TakesAPartOfItselfAndIsRewrittenInPlace) {
  for (std::size_t n : kLengths) {
    SCOPED_TRACE(std::to_string(n) + " characters");
    const std::string s = Sample(n);
    tNodeText text(s);
    text = text.View().substr(n / 2);
    EXPECT_EQ(text, s.substr(n / 2));
    text = s;
    for (char& c : text.Chars()) c = static_cast<char>(c - 'a' + 'A');
    std::string upper = s;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return static_cast<char>(c - 'a' + 'A'); });
    EXPECT_EQ(text, upper);
  }
  tNodeText self("a text longer than fifteen characters");
  const tNodeText& alias = self;
  self = alias;
  EXPECT_EQ(self, "a text longer than fifteen characters");
}

// What callers write with std::string fields keeps working: joins, comparisons, order, search.
TEST(NodeText, ReadsLikeAString) {
  tNodeText shortText("Bin"), longText("Orvane Compiler Runtime");
  EXPECT_EQ("[" + shortText + "] " + longText, "[Bin] Orvane Compiler Runtime");
  EXPECT_EQ(shortText + '/', "Bin/");
  EXPECT_EQ(shortText + longText, "BinOrvane Compiler Runtime");
  EXPECT_EQ(std::string("x") + longText, "xOrvane Compiler Runtime");
  EXPECT_TRUE(shortText < longText);
  EXPECT_TRUE(shortText == std::string("Bin"));
  EXPECT_FALSE(shortText == "Bi");
  EXPECT_EQ(longText.find(' '), 6u);
  EXPECT_EQ(longText.find('#'), tNodeText::npos);
  EXPECT_EQ(longText.substr(7), "Compiler Runtime");
  EXPECT_EQ(longText.front(), 'O');
  EXPECT_EQ(longText.back(), 'e');
  std::string converted = longText;
  EXPECT_EQ(converted, "Orvane Compiler Runtime");
}

// Every length an identifier may have, with characters of every byte value but NUL: the
// length is found wherever the identifier ends.
TEST(InlineId, KeepsIdentifiersUpToTenCharacters) {
  for (int first : {1, int('A'), 0x7F, 0x80, 0xFF}) {
    for (std::size_t n = 0; n <= kMaxIdLength; ++n) {
      std::string s(n, static_cast<char>(first));
      for (std::size_t i = 1; i < n; ++i) s[i] = static_cast<char>(1 + (first + 37 * i) % 255);
      SCOPED_TRACE(std::to_string(n) + " characters from " + std::to_string(first));
      tInlineId id(s);
      EXPECT_EQ(id.size(), n);
      EXPECT_EQ(id, s);
      id = "AB";
      EXPECT_EQ(id, "AB") << "a shorter identifier leaves nothing of the longer one behind";
    }
  }
  tInlineId a("AB"), b("ABC");
  EXPECT_TRUE(a < b);
  EXPECT_EQ("[" + b + "]", "[ABC]");
}

TEST(InlineId, RefusesLongIdentifiersAndNulBytes) {
  EXPECT_THROW(tInlineId(std::string(11, 'A')), eInstDatError);
  EXPECT_THROW(tInlineId(std::string("A\0B", 3)), std::invalid_argument);
  tInlineId id("AB");
  EXPECT_THROW(id = std::string(11, 'A'), eInstDatError);
  EXPECT_EQ(id, "AB") << "a refused identifier leaves the old one";
}
