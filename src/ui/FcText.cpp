/*
 * Converts between the engine's byte strings and finalcut's FString through wide text, using
 * ToWide and FromWide.
 */
#include "ui/FcText.h"

#include "ui/ScreenText.h"

namespace ui {

finalcut::FString ToFString(const std::string& bytes) { return finalcut::FString(ToWide(bytes)); }

finalcut::FString HotKey(const std::string& tildeText) { return ToFString(HotKeyText(tildeText)); }

std::size_t ColumnWidth(const std::string& bytes) { return finalcut::getColumnWidth(ToFString(bytes)); }

std::string FromFString(const finalcut::FString& text) { return FromWide(text.toWString()); }

}  // namespace ui
