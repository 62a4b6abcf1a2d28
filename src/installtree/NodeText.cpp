/*
 * Out-of-line parts of tNodeText: a long text is copied into node memory with a closing NUL, and
 * its address and 32-bit length are packed into Raw beside the far tag.
 */
#include "installtree/NodeText.h"

#include <stdexcept>

#include "installtree/Errors.h"
#include "installtree/NodeArena.h"

void tNodeText::InitFar(std::string_view text) {
  // The length is kept in 32 bits, so a longer text is refused before any memory is taken.
  if (text.size() >= UINT32_MAX) throw std::length_error("node text too long");
  auto* far = static_cast<char*>(nodearena::Allocate(text.size() + 1, 1));
  std::memcpy(far, text.data(), text.size());
  far[text.size()] = 0;
  const auto n = static_cast<uint32_t>(text.size());
  std::memcpy(Raw, &far, sizeof far);
  std::memcpy(Raw + sizeof far, &n, sizeof n);
  Raw[kInline] = static_cast<char>(kFarTag);
}

void tNodeText::Release() noexcept {
  // The size given back matches InitFar's allocation, the NUL included.
  if (IsFar()) nodearena::Release(const_cast<char*>(Far()), FarSize() + 1);
}

tNodeText& tNodeText::AssignFar(std::string_view text) {
  // The new text may be a part of the old one: made before the old one goes.
  tNodeText made(text);
  return *this = std::move(made);
}

tNodeText& tNodeText::operator=(tNodeText&& other) noexcept {
  if (this != &other) {
    Release();
    std::memcpy(Raw, other.Raw, sizeof Raw);
    other.MakeEmpty();
  }
  return *this;
}

void tInlineId::Refuse(std::string_view id) {
  if (id.size() > kMaxIdLength) throw eInstDatError(kIdTooLong);
  throw std::invalid_argument("identifier holds a NUL");
}
