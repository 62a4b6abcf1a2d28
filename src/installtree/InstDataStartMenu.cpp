#include "installtree/InstDataStartMenu.h"

#include <cerrno>

#include "installtree/InstDataRoot.h"
#include "platform/Platform.h"
#include "platform/ShortcutLibrary.h"
#include "strutil/StrUtil.h"

namespace {

// Found by the first start-menu node of a run and used by the later ones.
std::string gStartMenuDir;
std::string gProgramFolder;

const std::string kFolderName = "Orvane v2.1";

// The folder exists afterwards; one level is created when needed. False with errno set.
bool EnsureFolder(const std::string& folder) {
  return Platform().DirExists(folder) || Platform().MakeDir(folder);
}

}  // namespace

void ResetStartMenuState() {
  gStartMenuDir.clear();
  gProgramFolder.clear();
}

void tInstDataStartMenu::Install() {
  if (!Platform().HasStartMenu()) return;
  if (gStartMenuDir.empty()) {
    Log("Getting Start Menu");
    gStartMenuDir = LimitText(ShortcutStartMenuDir());
    if (gStartMenuDir.empty()) {
      Log("~ - Cannot locate.  Items not created.");
    } else {
      Log("~ - " + gStartMenuDir);
      gProgramFolder = LimitText(gStartMenuDir + "\\Programs" + "\\" + kFolderName);
      if (!EnsureFolder(gProgramFolder)) {
        gProgramFolder = LimitText(gStartMenuDir + "\\" + kFolderName);
        if (!EnsureFolder(gProgramFolder)) {
          int err = errno;
          Log("Error creating dir " + gProgramFolder);
          Log("Error: " + tPlatform::ErrorText(err) + " - Start menu items not created");
          gProgramFolder.clear();
        }
      }
    }
  }
  if (gProgramFolder.empty()) return;
  Log("Create icon: " + Title);
  std::string target = CurrentRoot()->InstallDir() + Arg1;
  std::string link = gProgramFolder + Platform().PathSep() + Title + ".Lnk";
  Log(ShortcutCreateLink(link, target) ? "~ OK" : "~ Failed");
}
