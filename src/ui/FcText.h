#pragma once
// Our texts are bytes; the screen library wants characters. Every text on its way to the
// screen goes through here, so no 8-bit byte is lost.

#include <final/final.h>

#include <string>

namespace ui {

finalcut::FString ToFString(const std::string& bytes);
// A text with "~" hot-key markers as the screen library wants it ("&").
finalcut::FString HotKey(const std::string& tildeText);
// The screen columns a byte text takes.
std::size_t ColumnWidth(const std::string& bytes);
// What the user typed, back as bytes (UTF-8 for anything beyond ASCII).
std::string FromFString(const finalcut::FString& text);

}  // namespace ui
