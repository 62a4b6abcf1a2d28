#pragma once
// The application: desktop, menu bar, status line, the commands of the front end, the
// wizard that leads to an installation, and the run itself under a progress box beside
// the log window.

#include <final/final.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/CreatedDirs.h"
#include "installtree/Answers.h"
#include "installtree/InstDataRoot.h"
#include "installtree/Notify.h"
#include "ui/MessageBox.h"

class tLogWindow;
class tWizardPage;
namespace ui {
class tStatusLine;
class tScreenCover;
class tWindowKeeper;
}  // namespace ui

// The wizard (66 x 18) with the menu bar and the status line must fit.
constexpr int kMinColumns = 66;
constexpr int kMinRows = 20;

class tInstallApp : public finalcut::FWidget {
 public:
  // Reads install.dat from the current directory; a failure is shown once the screen is up.
  // With `recordPath` (a host path) not empty, the answers given in the wizard are written
  // there when an installation starts.
  explicit tInstallApp(finalcut::FWidget* parent, const std::string& recordPath = std::string());
  ~tInstallApp() override;

  void Dispatch(int command);
  void ShowError(const std::string& text);
  // Brings the terminal up to date now, also in the middle of a run.
  void RepaintNow();
  // The program's exit status: 1 after an error box that ended the program, else that of
  // the last installation (0 none or no failure, 3 failures or cancelled, 128 + N after
  // signal N).
  int ExitStatus() const { return StartError.empty() ? RunStatus : 1; }

  // The wizard: true when it ended with Install, false for Abort.
  bool RunWizard();
  // One wizard page until it ends with Prev, Next or a confirmed Abort; the page's values
  // go into the tree on the way.
  int RunPage(int page);

  // The desktop's rows as dialog positions see them (the menu bar's row is not counted).
  int DeskTop() const { return 1; }
  int DeskHeight() const { return int(getDesktopHeight()) - 2; }

  std::unique_ptr<tInstDataRoot> Root;
  tParamList ParamList;
  int LastPage = 6;

 protected:
  void draw() override;
  void onTimer(finalcut::FTimerEvent* ev) override;
  void onKeyPress(finalcut::FKeyEvent* ev) override;
  void adjustSize() override;
  void onShow(finalcut::FShowEvent* ev) override;

 private:
  class tScreenNotify : public tNotify {
   public:
    explicit tScreenNotify(tInstallApp& app) : App(app) {}
    void Notify(const tNotice& notice) override;
    // Forget the last repaint, so the next notice is shown at once.
    void Flush() { LastPaint = {}; }
    // A new run: its first file starts from nothing.
    void Start() { FilePercent = -1; }

   private:
    static constexpr std::chrono::milliseconds kPaintInterval{30};
    tInstallApp& App;
    std::chrono::steady_clock::time_point LastPaint{};
    long FilePercent = -1;
  };

  // How long a run waits at most for a key that has begun to arrive.
  static constexpr std::chrono::milliseconds kKeyWait{250};
  // The result of a page that must be shown again (a rejected value, a No).
  static constexpr int kStayOnPage = 0;
  // Shows the page once; the command that ended it.
  int ShowPage(tWizardPage& page, int number);
  // Writes the page into the tree; kStayOnPage when it was rejected.
  int ApplyPage(tWizardPage& page, int command);
  // Linux: false when the installation directory's file system is short of space and the
  // user does not want to go on.
  bool SpaceConfirmed();
  // Writes the wizard's answers to RecordPath; false (after an error box) when that fails.
  bool RecordAnswers();

  void About();
  void OpenTextWindow(const std::string& fileName);
  void Install();
  // Lets the user act while the run goes on: keys, clicks and a resize are handled, and
  // Esc or Cancel ask whether to stop.
  void DuringRun();
  // Asks the engine to stop the run once the file in hand is complete.
  void CancelRun();
  void CloseActiveWindow();
  void NextWindow();
  void RepairFocus();
  void PlaceStatus();
  void LayOutWindows();
  void RedrawAll();
  // Covers the screen with a message while the terminal is smaller than the dialogs.
  void CheckScreenSize();
  bool ModalOpen() const;

  std::string StartError;
  std::string RecordPath;
  int RunStatus = 0;
  tLogWindow* LogWin = nullptr;
  tCreatedDirs CreatedDirs;
  // The menu objects are members, in this order: a menu holds its bar item inside itself,
  // so it must be gone before the bar deletes its children.
  finalcut::FMenuBar MenuBar{this};
  finalcut::FMenu FileMenu{"&File", &MenuBar};
  finalcut::FMenuItem InstallItem{"&Install", &FileMenu};
  finalcut::FMenuItem ReadmeItem{"&Readme", &FileMenu};
  finalcut::FMenuItem LicenceItem{"&Licence", &FileMenu};
  finalcut::FMenuItem AboutItem{"&About", &FileMenu};
  finalcut::FMenuItem Separator{&FileMenu};
  // The key text is part of the item's text: the library would write "Meta+X".
  finalcut::FMenuItem ExitItem{"E&xit        Alt-X", &FileMenu};
  ui::tStatusLine* Status = nullptr;
  std::unique_ptr<ui::tWindowKeeper> CoverKeeper;  // made before the cover, gone after it
  ui::tScreenCover* Cover = nullptr;
  finalcut::FSize DrawnSize;
  int StartTimer = 0, FocusTimer = 0, PumpTimer = 0;
  bool Running = false, CancelAsked = false;
  tScreenNotify Notifier{*this};
  ui::tMessageAsk Asker{this};
  // What the wizard's pages were answered, and the routine that puts it into the tree.
  tAnswers Answers;
  std::unique_ptr<tAnswerApply> Applier;
};
