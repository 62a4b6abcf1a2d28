#pragma once
// The texts the component list shows for the installation tree. They need no screen, so
// they live apart from the list view itself.

#include <string>

#include "installtree/InstData.h"

// "[X] ", "[ ] " or "[?] " and the title.
std::string ComponentRowText(const tInstData& node);
// "Selected item has N subitems of which M are tagged for install."
std::string ComponentDetailsText(const tInstData& node);
// "Drive space required: N KiB" for the node whose children the list shows.
std::string ComponentSizeText(const tInstData& node);
