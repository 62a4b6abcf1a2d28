#pragma once
// The outside shortcut library, bound at run time (Win32 personality). A missing library or
// entry point is not an error: the start-menu action then finds nothing.

#include <string>

constexpr const char* kShortcutLibraryName = "lnkhelp.dll";

// Loads "lnkhelp.dll" from programDir, then from the current directory; false when absent
// (a file that is there but does not load counts as absent). programDir beginning with "/"
// is a host directory, as the program's own location from /proc/self/exe is; anything else
// is an engine path ("C:\SETUP") mapped through Platform().HostPath. An empty programDir is
// skipped. A library that loads counts as loaded even when it lacks an entry point. Loading
// again replaces the library bound before.
bool LoadShortcutLibrary(const std::string& programDir);
void UnloadShortcutLibrary();
// IcoInit's answer copied at once, at most 255 characters; "" when absent.
std::string ShortcutStartMenuDir();
// IcoCreateLink(link, target) with full Win32 paths; false when absent or when it fails.
bool ShortcutCreateLink(const std::string& link, const std::string& target);
