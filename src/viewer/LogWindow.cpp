#include "viewer/LogWindow.h"

#include "installtree/Notify.h"

using namespace finalcut;

tLogWindow::tLogWindow(FWidget* parent, int x, int y, int width, int height) : FDialog(parent) {
  setText("installation log");
  setResizeable();
  setGeometry(FPoint{x, y}, FSize{std::size_t(width), std::size_t(height)}, false);
  View = new tLogViewer(this, Lines);
  View->ignorePadding();
  PlaceViewer();
}

tLogWindow::~tLogWindow() {
  // The library may still draw the window's children while it takes the window down; the
  // viewer must not outlive the lines it shows.
  delete View;
  View = nullptr;
}

void tLogWindow::PlaceViewer() {
  // The interior plus the right and bottom frame, where the bars go.
  View->setGeometry(FPoint{2, 3}, FSize{std::max<std::size_t>(getWidth(), 3) - 1,
                                        std::max<std::size_t>(getHeight(), 4) - 2});
}

void tLogWindow::adjustSize() {
  FDialog::adjustSize();
  if (View) PlaceViewer();
}

bool tLogWindow::Receive(const tNotice& notice) {
  if (notice.Command == cmLogLine) {
    Lines.Add(notice.Text);
    View->Changed();
    View->ScrollToEnd();
    return true;
  }
  if (notice.Command == cmSaveLog) {
    SaveLines(notice.Text);
    return true;
  }
  return false;
}

void tLogWindow::SaveLines(const std::string& fileName) {
  std::string error;
  if (Lines.SaveTo(fileName, error)) return;
  // The summary above claims the log was saved; say plainly that it was not.
  Lines.Add("Could not save the log to " + fileName + ": " + error);
  View->Changed();
  View->ScrollToEnd();
}
