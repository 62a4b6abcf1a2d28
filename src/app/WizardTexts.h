#pragma once
// The wizard's choices as its pages show them, "~" around the hot key. The line mode asks
// with the same words, without the marks.

#include <string>
#include <vector>

inline const std::string kInstallTypeLabel = "Select installation type";
inline const std::vector<std::string> kInstallTypeItems = {"~E~verything", "Everything that's ~F~ree",
                                                           "~C~ustom selection"};
inline const std::string kNameCaseLabel = "Create directories";
inline const std::vector<std::string> kNameCaseItems = {"~L~ower case", "~U~pper case", "~M~ixed case"};
inline const std::string kComponentLabel = "Select components to install";
inline const std::string kDriveLabel = "Select drive to install to";
