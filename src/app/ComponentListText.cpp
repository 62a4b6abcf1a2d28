/*
 * Builds the component list's row, details and size texts from a node's state, visible counts and
 * size, without any screen.
 */
#include "app/ComponentListText.h"

std::string ComponentRowText(const tInstData& node) {
  // For example "[X] " followed by the title.
  return std::string("[") + TagStateChar(node.GetState()) + "] " + node.Title;
}

std::string ComponentDetailsText(const tInstData& node) {
  return "Selected item has " + std::to_string(node.CountItems(kVisible)) + " subitems of which " +
         std::to_string(node.CountTagged(kVisible)) + " are tagged for install.";
}

std::string ComponentSizeText(const tInstData& node) {
  return "Drive space required: " + std::to_string(node.SizeKiB()) + " KiB";
}
