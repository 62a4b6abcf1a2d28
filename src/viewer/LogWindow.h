#pragma once
// The window "installation log": shows every line the engine logs while it runs (a line
// that begins with "~" continues the last one) and saves them all when asked.

#include <final/final.h>

#include "ui/Broadcast.h"
#include "installtree/LogLines.h"
#include "viewer/LineViewer.h"

class tLogWindow : public finalcut::FDialog, public ui::tReceiver {
 public:
  // A window at (x, y) of the given size (terminal cells, 1-based).
  tLogWindow(finalcut::FWidget* parent, int x, int y, int width, int height);
  ~tLogWindow() override;

  bool Receive(const tNotice& notice) override;
  const tLogLines& Log() const { return Lines; }
  tLineViewer* Viewer() const { return View; }
  // Writes every line to `fileName`; a failure is added to the log as one more line.
  void SaveLines(const std::string& fileName);

 protected:
  void adjustSize() override;

 private:
  // The viewer reads the joined lines straight from the log.
  class tLogViewer : public tLineViewer {
   public:
    tLogViewer(finalcut::FWidget* parent, const tLogLines& log) : tLineViewer(parent), Log(log) {}
    std::size_t LineCount() const override { return Log.Lines().size(); }
    const std::string& LineText(std::size_t i) const override { return Log.Lines()[i]; }

   private:
    const tLogLines& Log;
  };

  void PlaceViewer();
  tLogLines Lines;
  tLogViewer* View = nullptr;
};
