/*
 * Converts byte strings to and from FinalCut strings through wide text, and turns tilde-marked
 * labels into hot-key text.
 */
#include "app/fc/FcText.h"

#include "app/ScreenText.h"

namespace ui {

finalcut::FString ToFString(const std::string& bytes) { return finalcut::FString(ToWide(bytes)); }

finalcut::FString HotKey(const std::string& tildeText) { return ToFString(HotKeyText(tildeText)); }

std::string FromFString(const finalcut::FString& text) { return FromWide(text.toWString()); }

}  // namespace ui
