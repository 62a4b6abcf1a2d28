#include "installtree/InstDataStartMenu.h"

#include <cerrno>

#include "installtree/InstDataRoot.h"
#include "platform/Platform.h"
#include "platform/ShortcutLibrary.h"
#include "strutil/StrUtil.h"

namespace {

const std::string kFolderName = "Orvane v2.1";

// The folder exists afterwards; one level is created when needed. False with errno set.
bool EnsureFolder(const std::string& folder) {
  return Platform().DirExists(folder) || Platform().MakeDir(folder);
}

}  // namespace

void tInstDataStartMenu::Plan(std::vector<std::string>& lines) const {
  if (!Platform().HasStartMenu()) return;
  AddPlanLine(lines, [this] {
    return "Start Menu shortcut \"" + Title + "\" to " + CurrentRoot()->InstallDir() + Arg1;
  });
}

void tInstDataStartMenu::Install() {
  if (!Platform().HasStartMenu()) return;
  tRunState& run = CurrentRoot()->Run;
  if (run.StartMenuDir.empty()) {
    Log("Getting Start Menu");
    run.StartMenuDir = LimitText(ShortcutStartMenuDir());
    if (run.StartMenuDir.empty()) {
      Log("~ - Cannot locate.  Items not created.");
    } else {
      Log("~ - " + run.StartMenuDir);
      run.ProgramFolder = LimitText(run.StartMenuDir + "\\Programs" + "\\" + kFolderName);
      if (!EnsureFolder(run.ProgramFolder)) {
        run.ProgramFolder = LimitText(run.StartMenuDir + "\\" + kFolderName);
        if (!EnsureFolder(run.ProgramFolder)) {
          int err = errno;
          Log("Error creating dir " + run.ProgramFolder);
          Log("Error: " + tPlatform::ErrorText(err) + " - Start menu items not created");
          run.ProgramFolder.clear();
        }
      }
    }
  }
  // Without a folder the shortcut is not made: that is a failure, though only the first
  // node of the run says why.
  if (run.ProgramFolder.empty()) {
    MarkFailed();
    return;
  }
  Log("Create icon: " + Title);
  std::string target = CurrentRoot()->InstallDir() + Arg1;
  std::string link = run.ProgramFolder + Platform().PathSep() + Title + ".Lnk";
  bool made = ShortcutCreateLink(link, target);
  if (!made) MarkFailed();
  Log(made ? "~ OK" : "~ Failed");
}
