#include "app/InstallApp.h"

#include <exception>

#include "app/AnswerFile.h"
#include "app/Commands.h"
#include "app/DriveInfo.h"
#include "app/Progress.h"
#include "app/ProgressViews.h"
#include "app/WizardDialog.h"
#include "app/WizardPages.h"
#include "app/WizardSteps.h"
#include "installtree/Ask.h"
#include "installtree/Cancel.h"
#include "installtree/Errors.h"
#include "installtree/ReadInstDat.h"
#include "platform/Platform.h"
#include "strutil/StrUtil.h"
#include "ui/Broadcast.h"
#include "ui/CmdDialog.h"
#include "ui/FcText.h"
#include "ui/Redraw.h"
#include "ui/ScreenCover.h"
#include "ui/StaticText.h"
#include "ui/StatusLine.h"
#include "ui/WindowKeeper.h"
#include "viewer/LineViewer.h"
#include "viewer/LogWindow.h"

using namespace finalcut;

namespace {

// A readme or licence window: the file in a viewer that fills the window.
class tTextWindow : public FDialog {
 public:
  tTextWindow(FWidget* parent, const std::string& fileName, int x, int y, int width, int height) : FDialog(parent) {
    setText(ui::ToFString(fileName));
    setResizeable();
    setGeometry(FPoint{x, y}, FSize{std::size_t(width), std::size_t(height)}, false);
    View = new tFileViewer(this, fileName);
    View->ignorePadding();
    Place();
  }

 protected:
  void adjustSize() override {
    FDialog::adjustSize();
    if (View) Place();
  }
  void onShow(FShowEvent* ev) override {
    FDialog::onShow(ev);
    View->setFocus();
  }

 private:
  void Place() {
    View->setGeometry(FPoint{2, 3}, FSize{std::max<std::size_t>(getWidth(), 3) - 1,
                                          std::max<std::size_t>(getHeight(), 4) - 2});
  }
  tFileViewer* View = nullptr;
};

std::string TooSmallText(std::size_t cols, std::size_t rows) {
  return "The terminal is too small: the installer needs at least " + std::to_string(kMinColumns) + " columns and " +
         std::to_string(kMinRows) + " rows, this one has " + std::to_string(cols) + " x " + std::to_string(rows) +
         ". Please make it larger, or run " + (Platform().IsWin32() ? "install32" : "install") +
         " --text, which asks the same questions line by line.";
}

}  // namespace

tInstallApp::tInstallApp(FWidget* parent, const std::string& recordPath) : FWidget(parent), RecordPath(recordPath) {
  setFocusable();
  for (auto [item, command] : {std::pair{&InstallItem, cmInstall}, std::pair{&ReadmeItem, cmReadme},
                                std::pair{&LicenceItem, cmLicence}, std::pair{&AboutItem, cmAbout},
                                std::pair{&ExitItem, cmQuit}})
    item->addCallback("clicked", [this, c = command] { Dispatch(c); });
  Separator.setSeparator();

  Status = new ui::tStatusLine(
      this, {{"~Alt-X~ Exit", cmQuit}, {"~Alt-I~ Install", cmInstall}, {"~Alt-R~ ReadMe", cmReadme}},
      [this](int c) {
        if (!ModalOpen()) Dispatch(c);
      });

  SetNotify(&Notifier);
  SetAsk(&Asker);

  try {
    Root = ReadInstallDat("install.dat");
    Applier = std::make_unique<tAnswerApply>(*Root, Answers, &Asker);
  } catch (const std::exception& e) {
    StartError = e.what();
    if (StartError.empty()) StartError = "install.dat could not be read.";
  }
  // The first command (licence window or the reader's error) runs once the screen is up.
  StartTimer = addTimer(10);
  FocusTimer = addTimer(80);
}

tInstallApp::~tInstallApp() {
  SetNotify(nullptr);
  SetAsk(nullptr);
  delOwnTimers();
  delete Cover;
}

bool tInstallApp::ModalOpen() const { return getModalDialogCounter() > 0; }

void tInstallApp::draw() {
  const auto& theme = getColorTheme();
  setColor(theme->term_fg, theme->term_bg);
  std::wstring row(getDesktopWidth(), L'\u2591');
  for (int y = 1; y <= int(getHeight()); ++y) print() << FPoint{1, y} << FString(row);
}

void tInstallApp::onShow(FShowEvent* ev) {
  FWidget::onShow(ev);
  PlaceStatus();
}

void tInstallApp::adjustSize() {
  FWidget::adjustSize();
  // The desktop follows the terminal, and so do the windows laid out on it.
  setGeometry(FPoint{1, 1}, FSize{getDesktopWidth(), getDesktopHeight()}, false);
  PlaceStatus();
  LayOutWindows();
  redraw();
}

void tInstallApp::PlaceStatus() {
  if (Status) Status->Place();
}

void tInstallApp::LayOutWindows() {
  if (!hasChildren()) return;
  int width = int(getDesktopWidth());
  int top = DeskTop() + DeskHeight() / 2;
  for (auto* child : getChildren()) {
    if (auto* text = dynamic_cast<tTextWindow*>(child))
      text->setGeometry(FPoint{1, DeskTop()}, FSize{std::size_t(width), std::size_t(std::max(DeskHeight(), 4))});
    else if (child == LogWin)
      LogWin->setGeometry(FPoint{1, top},
                          FSize{std::size_t(width), std::size_t(std::max(DeskTop() + DeskHeight() - top, 4))});
  }
}

void tInstallApp::RedrawAll() {
  redraw();
  if (Status) Status->redraw();
  if (auto* list = FVTerm::getWindowList())
    for (auto* v : *list)
      if (auto* w = dynamic_cast<FWidget*>(v); w && w->isShown()) w->redraw();
}

void tInstallApp::CheckScreenSize() {
  std::size_t cols = getDesktopWidth(), rows = getDesktopHeight();
  bool small = int(cols) < kMinColumns || int(rows) < kMinRows;
  if (small && !Cover) {
    CoverKeeper = std::make_unique<ui::tWindowKeeper>();
    Cover = new ui::tScreenCover(this, TooSmallText(cols, rows));
    Cover->Cover();
  } else if (small) {
    Cover->SetMessage(TooSmallText(cols, rows));
  } else if (Cover) {
    delete Cover;
    Cover = nullptr;
    CoverKeeper.reset();
    redraw();
  }
}

void tInstallApp::onTimer(FTimerEvent* ev) {
  int id = ev->getTimerId();
  if (id == PumpTimer) {
    delTimer(PumpTimer);
    PumpTimer = 0;
    getFApplication()->exitLoop();
    return;
  }
  if (id == StartTimer) {
    delTimer(StartTimer);
    StartTimer = 0;
    if (!StartError.empty()) {
      ShowError(StartError);
      getFApplication()->quit();
      return;
    }
    Dispatch(cmLicence);
    return;
  }
  if (id == FocusTimer) {
    // The library resizes its screen after telling the widgets; draw the new size whole.
    if (FSize size{getDesktopWidth(), getDesktopHeight()}; size != DrawnSize) {
      DrawnSize = size;
      RedrawAll();
    }
    CheckScreenSize();
    if (!Cover) RepairFocus();
  }
}

// After a menu command, or a menu closed with Esc, the library leaves the focus on a hidden
// menu item, and then no accelerator works. Put it back where the user expects it.
void tInstallApp::RepairFocus() {
  if (getOpenMenu()) return;
  auto* item = dynamic_cast<FMenuItem*>(getFocusWidget());
  if (!item) return;
  FWidget* owner = item->getParentWidget();
  bool parked = (dynamic_cast<FMenu*>(owner) && !owner->isShown()) ||
                (dynamic_cast<FMenuBar*>(owner) && !item->isSelected());
  if (!parked) return;
  auto* win = dynamic_cast<FWindow*>(getActiveWindow());
  if (win && win->isShown() && !dynamic_cast<FMenu*>(win) && win != &MenuBar && win->focusFirstChild()) return;
  setFocus();
}

void tInstallApp::onKeyPress(FKeyEvent* ev) {
  // Keys of the status line; a modal dialog keeps them to itself.
  if (ModalOpen()) return FWidget::onKeyPress(ev);
  switch (ev->key()) {
    case FKey::Meta_x: Dispatch(cmQuit); break;
    case FKey::Meta_i: Dispatch(cmInstall); break;
    case FKey::Meta_r: Dispatch(cmReadme); break;
    case FKey::Meta_f3:
    case FKey::F51:  // Alt-F3 as terminals with 60 function keys send it
      CloseActiveWindow();
      break;
    case FKey::F6: NextWindow(); break;
    default: FWidget::onKeyPress(ev); return;
  }
  ev->accept();
}

void tInstallApp::Dispatch(int command) {
  // A run in progress takes no other command; it can only be cancelled.
  if (Running) return;
  switch (command) {
    case cmQuit: getFApplication()->quit(); break;
    case cmAbout: About(); break;
    case cmLicence: OpenTextWindow("licence.txt"); break;
    case cmReadme: OpenTextWindow("readme.txt"); break;
    case cmInstall: Install(); break;
    case cmClose: CloseActiveWindow(); break;
    default: break;
  }
  RepairFocus();
}

void tInstallApp::ShowError(const std::string& text) { ui::ShowErrorBox(this, text); }

void tInstallApp::RepaintNow() {
  ui::FlushRedraws();
  forceTerminalUpdate();
}

void tInstallApp::About() {
  ui::tCmdDialog box(this, "About", 40, 11);
  new ui::tStaticText(&box,
                      "Orvane v2.1\rInstallation program\r\rCopyright (c) Orvane\rhttps://www.orvane.example",
                      1, 1, 38, 5, true);
  box.AddButton("O~K", cmOK, 15, 7, 9, true);
  box.Execute();
}

void tInstallApp::OpenTextWindow(const std::string& fileName) {
  try {
    auto* w = new tTextWindow(this, fileName, 1, DeskTop(), int(getDesktopWidth()), DeskHeight());
    w->show();
  } catch (const std::exception&) {
    ShowError("Could not open " + fileName + " file");
  }
}

void tInstallApp::CloseActiveWindow() {
  auto* win = dynamic_cast<FDialog*>(getActiveWindow());
  if (!win || !win->isShown() || dynamic_cast<FMenu*>(win) || win == Cover) return;
  if (LogWin && win == static_cast<FDialog*>(LogWin)) {
    delete LogWin;
    LogWin = nullptr;
  } else {
    win->close();
  }
  redraw();
}

void tInstallApp::NextWindow() {
  auto* list = getDialogList();
  if (!list || list->empty()) return;
  // The bottom-most shown window comes to the top.
  for (auto* w : *list) {
    auto* win = dynamic_cast<FDialog*>(w);
    if (!win || !win->isShown() || win == getActiveWindow() || win == Cover) continue;
    FWindow::raiseWindow(win);
    win->activateDialog();
    win->focusFirstChild();
    win->redraw();
    return;
  }
}

void tInstallApp::Install() {
  if (!Root || !RunWizard() || !RecordAnswers()) return;

  // A fresh log window over the lower half of the desktop replaces the last one at once
  // (a closed window would linger and swallow the new lines).
  delete LogWin;
  LogWin = nullptr;
  int top = DeskTop() + DeskHeight() / 2;
  LogWin = new tLogWindow(this, 1, top, int(getDesktopWidth()), DeskTop() + DeskHeight() - top);
  LogWin->show();

  std::string error;
  {
    tProgressBox box(this, CountRunSteps(*Root), [this] { CancelAsked = true; });
    box.show();
    box.Hold();
    redraw();
    RepaintNow();
    ui::DeferRedraws(true);
    Running = true;
    CancelAsked = false;
    Notifier.Start();
    try {
      Root->Install();
      // Every step is done, even those a failed group skipped; a cancelled run shows
      // where it stopped.
      if (!Root->Run.Cancelled) box.Complete();
    } catch (const std::exception& e) {
      error = e.what();
      if (error.empty()) error = "The installation failed.";
    }
    Running = false;
    ui::DeferRedraws(false);
    Notifier.Flush();
    RepaintNow();
  }
  const tRunState& run = Root->Run;
  RunStatus = run.ExitStatus();
  // A stop signal cancelled the run, which has written its record: the program ends.
  if (run.Signal != 0) {
    getFApplication()->quit();
    return;
  }
  if (LogWin) {
    // The summary stays in view, in the window that has the keyboard.
    LogWin->Viewer()->ScrollToEnd();
    FWindow::raiseWindow(LogWin);
    LogWin->activateDialog();
    LogWin->Viewer()->setFocus();
    LogWin->redraw();
  }
  redraw();
  if (!error.empty())
    ShowError(error);
  else if (!run.Cancelled && run.FailedActions() > 0)
    ShowError(run.FailureText());
}

void tInstallApp::DuringRun() {
  // Passes of the event loop for what the user typed or clicked since the last notice. A
  // lone Esc is told from the start of a longer key only after a pause, so while a key is
  // half read the loop turns a little longer.
  auto& keyboard = FKeyboard::getInstance();
  auto until = std::chrono::steady_clock::now() + kKeyWait;
  int wait = 1;
  do {
    if (PumpTimer) break;
    PumpTimer = addTimer(wait);
    getFApplication()->enterLoop();
    // The loop reads input only when a while has passed since it last did.
    wait = 20;
  } while ((keyboard.getKeyBuffer()[0] != '\0' || keyboard.hasPendingInput()) && !CancelAsked &&
           std::chrono::steady_clock::now() < until);
  if (!CancelAsked) return;
  CancelAsked = false;
  ui::FlushRedraws();
  if (ConfirmOkCancel(this, "Abort installation?")) CancelRun();
}

void tInstallApp::CancelRun() { RequestCancel(); }

bool tInstallApp::RunWizard() {
  using namespace wizard;
  bool win32 = Platform().IsWin32();
  int page = kWelcomePage;
  LastPage = kFirstParamPage;
  Answers = tAnswers();
  while (page >= kWelcomePage && page <= LastPage) {
    int result = RunPage(page);
    if (result == cmNext) {
      page = NextPage(page, Root->GetInstallType(), win32);
      if (page == kFirstParamPage) {
        ParamList.clear();
        Root->CollectParams(ParamList);
        LastPage = wizard::LastPage(int(ParamList.size()));
        // Values for parameters that are no longer asked about are no answers.
        Answers.KeepParams(ParamList);
      }
      if (page > LastPage && !win32 && !SpaceConfirmed()) page = LastPage;
    } else if (result == cmPrev) {
      page = PrevPage(page, Root->GetInstallType(), win32);
    } else if (result == cmCancel) {
      page = -1;
    }
  }
  ParamList.clear();
  bool install = page > LastPage;
  // An abort leaves no directory the wizard made; an installation keeps only its own.
  CreatedDirs.Remove(install ? Root->ApplyNameCase(Root->GetTargetDir()) : std::string());
  return install;
}

bool tInstallApp::SpaceConfirmed() {
  Answers.AllowLowSpace.reset();
  try {
    Applier->CheckSpace();
  } catch (const eAnswerError&) {
    return false;
  }
  return true;
}

bool tInstallApp::RecordAnswers() {
  if (RecordPath.empty()) return true;
  std::string error;
  if (WriteAnswerFile(Platform().EnginePathForHost(RecordPath), Answers, *Root, error)) return true;
  ShowError("Could not record the answers to " + RecordPath + ": " + error);
  return false;
}

int tInstallApp::RunPage(int page) {
  std::unique_ptr<tWizardPage> p = MakeWizardPage(page, *Root, ParamList, CreatedDirs, *Applier);
  p->Load();
  for (;;) {
    int result = ShowPage(*p, page);
    if (result == cmPrev || result == cmNext) result = ApplyPage(*p, result);
    if (result != kStayOnPage) return result;
  }
}

int tInstallApp::ShowPage(tWizardPage& page, int number) {
  tWizardDialog dlg(this, *Root, page, number == wizard::kWelcomePage, number == LastPage);
  int result = dlg.Execute();
  if (result != cmCancel) page.Store();
  return result;
}

int tInstallApp::ApplyPage(tWizardPage& page, int command) {
  try {
    return page.Apply(command) ? command : kStayOnPage;
  } catch (const eSilentParamError&) {
    return kStayOnPage;
  } catch (const eParamError& e) {
    // Going back past a value the user was asked about needs no message.
    if (command == cmPrev && e.HelpContext != 0) return command;
    ShowError(e.what());
  } catch (const std::exception& e) {
    // Anything else that goes wrong while applying the page keeps the user on it.
    ShowError(e.what());
  }
  return kStayOnPage;
}

void tInstallApp::tScreenNotify::Notify(const tNotice& notice) {
  // The extractor tells a file's percentage for every piece it writes; only a change
  // moves the bar, and a new file starts it from nothing.
  if (notice.Command == cmFileProgress) {
    if (notice.Value == FilePercent) return;
    FilePercent = notice.Value;
  } else if (notice.Command == cmFileName && FilePercent != 0) {
    FilePercent = 0;
    ui::BroadcastTo(&App, tNotice{cmFileProgress, 0, {}});
  }
  ui::BroadcastTo(&App, notice);
  // A run may send thousands of notices a second; bringing the whole screen up to date
  // for each would make the run crawl. A file's name or percentage within the interval is
  // shown with the next notice; a log line or a finished item at once, as the engine may
  // then wait a while (for the update tool, say).
  auto now = std::chrono::steady_clock::now();
  bool due = now - LastPaint >= kPaintInterval;
  if (due || notice.Command == cmLogLine || notice.Command == cmProgressStep) App.RepaintNow();
  if (!due) return;
  if (App.Running) App.DuringRun();
  LastPaint = std::chrono::steady_clock::now();
}
