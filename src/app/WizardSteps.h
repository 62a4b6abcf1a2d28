#pragma once
// Page arithmetic of the installation wizard: which page follows which, how many parameter
// pages there are and which parameters a page shows. No screen involved.

namespace wizard {

constexpr int kWelcomePage = 1;
constexpr int kTypePage = 2;
constexpr int kComponentPage = 3;
constexpr int kDrivePage = 4;
constexpr int kNameCasePage = 5;
constexpr int kFirstParamPage = 6;
constexpr int kParamsPerPage = 3;
constexpr int kCustomSelection = 2;  // install type that shows the component page

// The last page for `paramCount` collected parameters (the root is always one of them).
int LastPage(int paramCount);
// The page after `page` on Next; the component page only for a custom selection, the drive
// and name-case pages only on Win32.
int NextPage(int page, int installType, bool win32);
// The page before `page` on Prev; never below the welcome page.
int PrevPage(int page, int installType, bool win32);
// Index into the parameter list of input `slot` (0..2) on parameter page `page`, or -1
// when the page has no such input.
int ParamIndex(int page, int slot, int paramCount);

}  // namespace wizard
