#include "app/InstallApp.h"

#include <exception>

#include "app/Commands.h"
#include "app/ProgressViews.h"
#include "app/WizardDialog.h"
#include "app/WizardSteps.h"
#include "app/fc/Broadcast.h"
#include "app/fc/CmdDialog.h"
#include "app/fc/FcText.h"
#include "app/fc/Redraw.h"
#include "app/fc/StaticText.h"
#include "app/fc/StatusLine.h"
#include "installtree/Ask.h"
#include "installtree/Errors.h"
#include "installtree/ReadInstDat.h"
#include "platform/Platform.h"
#include "strutil/StrUtil.h"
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

}  // namespace

tInstallApp::tInstallApp(FWidget* parent) : FWidget(parent) {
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
  PlaceStatus();
}

void tInstallApp::PlaceStatus() {
  if (!Status) return;
  Status->Place();
  bool small = int(getDesktopWidth()) < kMinColumns || int(getDesktopHeight()) < kMinRows;
  Status->SetMessage(small ? "Terminal too small: the dialogs need " + std::to_string(kMinColumns) + " x " +
                                 std::to_string(kMinRows)
                           : std::string());
}

void tInstallApp::onTimer(FTimerEvent* ev) {
  if (ev->getTimerId() == StartTimer) {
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
  if (ev->getTimerId() == FocusTimer) RepairFocus();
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

void tInstallApp::ShowError(const std::string& text) { ShowErrorBox(this, text); }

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
  if (!win || !win->isShown() || dynamic_cast<FMenu*>(win)) return;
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
    if (!win || !win->isShown() || win == getActiveWindow()) continue;
    FWindow::raiseWindow(win);
    win->activateDialog();
    win->focusFirstChild();
    win->redraw();
    return;
  }
}

void tInstallApp::Install() {
  if (!Root || !RunWizard()) return;

  // A fresh log window over the lower half of the desktop replaces the last one at once
  // (a closed window would linger and swallow the new lines).
  delete LogWin;
  LogWin = nullptr;
  int top = DeskTop() + DeskHeight() / 2;
  LogWin = new tLogWindow(this, 1, top, int(getDesktopWidth()), DeskTop() + DeskHeight() - top);
  LogWin->show();

  std::string error;
  {
    ui::tCmdDialog box(this, "Installation in progress", 60, 10);
    box.setPos(FPoint{1 + (int(getDesktopWidth()) - 60) / 2, DeskTop()}, false);
    new tProgressBar(&box, 3, 1, 54, cmProgressStep, Root->CountItems(kAllStates));
    new tBroadcastText(&box, 3, 3, 54, 1, cmFileName);
    new tProgressBar(&box, 3, 5, 54, cmFileProgress, 100);
    box.show();
    redraw();
    RepaintNow();
    ui::DeferRedraws(true);
    try {
      Root->Install();
    } catch (const std::exception& e) {
      error = e.what();
      if (error.empty()) error = "The installation failed.";
    }
    ui::DeferRedraws(false);
    Notifier.Flush();
  }
  const tRunState& run = Root->Run;
  RunStatus = run.ExitStatus();
  // A stop signal cancelled the run, which has written its record: the program ends.
  if (run.Signal != 0) {
    getFApplication()->quit();
    return;
  }
  if (LogWin) {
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

bool tInstallApp::RunWizard() {
  using namespace wizard;
  bool win32 = Platform().IsWin32();
  int page = kWelcomePage;
  LastPage = kFirstParamPage;
  while (page >= kWelcomePage && page <= LastPage) {
    int result = RunPage(page);
    if (result == cmNext) {
      page = NextPage(page, Root->GetInstallType(), win32);
      if (page == kFirstParamPage) {
        ParamList.clear();
        Root->CollectParams(ParamList);
        LastPage = wizard::LastPage(int(ParamList.size()));
      }
    } else if (result == cmPrev) {
      page = PrevPage(page, Root->GetInstallType(), win32);
    } else if (result == cmCancel) {
      page = -1;
    }
  }
  ParamList.clear();
  return page > LastPage;
}

int tInstallApp::RunPage(int page) {
  using namespace wizard;
  tPageData data;
  data.InstallType = Root->GetInstallType();
  data.Node = Root.get();
  data.Drive = Root->Drive;
  data.NameCase = Root->NameCase;
  for (int i = 0; i < kParamsPerPage; ++i)
    if (int k = ParamIndex(page, i, int(ParamList.size())); k >= 0)
      data.Params[std::size_t(i)] = LimitText(ParamList[std::size_t(k)]->GetParamValue(), 80);

  for (;;) {
    int result;
    {
      tWizardDialog dlg(this, page, ParamList, *Root, LastPage);
      dlg.SetData(data);
      result = dlg.Execute();
      if (result != cmCancel) dlg.GetData(data);
    }
    redraw();
    if (result == cmPrev || result == cmNext) {
      try {
        if (page == kTypePage && result == cmNext) {
          Root->SetInstallType(data.InstallType);
        } else if (page == kDrivePage) {
          if (result == cmPrev || Root->CheckDriveSpace(data.Drive))
            Root->Drive = data.Drive;
          else
            result = 0;
        } else if (page == kNameCasePage) {
          Root->NameCase = data.NameCase;
        } else if (page >= kFirstParamPage) {
          for (int i = 0; i < kParamsPerPage; ++i) {
            int k = ParamIndex(page, i, int(ParamList.size()));
            if (k < 0) break;
            tInstData* node = ParamList[std::size_t(k)];
            node->SetParamValue(data.Params[std::size_t(i)]);
            if (result == cmNext) node->CheckParam();
          }
        }
      } catch (const eSilentParamError&) {
        result = 0;
      } catch (const eParamError& e) {
        if (result == cmNext || e.HelpContext == 0) {
          ShowError(e.what());
          result = 0;
        }
      } catch (const std::exception& e) {
        // Anything else that goes wrong while applying the page keeps the user on it.
        ShowError(e.what());
        result = 0;
      }
    }
    if (result == cmCancel || result == cmPrev || result == cmNext) return result;
  }
}

void tInstallApp::tScreenNotify::Notify(const tNotice& notice) {
  ui::BroadcastTo(&App, notice);
  // A run may send thousands of notices a second; bringing the whole screen up to date
  // for each would make the run crawl. A notice within the interval is shown with the next.
  auto now = std::chrono::steady_clock::now();
  if (now - LastPaint >= kPaintInterval) {
    App.RepaintNow();
    LastPaint = std::chrono::steady_clock::now();
  }
}
