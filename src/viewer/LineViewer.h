#pragma once
// Scrolling views over text lines: tLineViewer holds a growing list of lines, tFileViewer
// fills it from a text file. Drawing touches only the rows in view, so a long file or a
// long log scrolls as fast as a short one. Both bars sit in the view's last column and
// last row (the window frame, when the view is laid over it).

#include <final/final.h>

#include <memory>
#include <string>
#include <vector>

#include "viewer/TextLines.h"

struct tLine {
  std::string Text;  // at most 255 characters
};

class tLineViewer : public finalcut::FWidget {
 public:
  explicit tLineViewer(finalcut::FWidget* parent);
  ~tLineViewer() override;

  // Appends a line (cut to 255 bytes at a character boundary) and redraws.
  virtual void AddLine(const std::string& text);
  // Appends `text` to the last line (cut as above); starts a line when there is none.
  void AppendToLast(const std::string& text);
  // Column 0 and the last page.
  void ScrollToEnd();
  void ScrollTo(int left, int top);

  virtual std::size_t LineCount() const { return Lines.size(); }
  virtual const std::string& LineText(std::size_t i) const { return Lines[i].Text; }
  // The screen columns of the widest line.
  std::size_t Longest() const { return Longest_; }
  const tScrollPos& Pos() const { return Pos_; }
  // Lines were added or the last one grew: new limits, bars and a redraw.
  void Changed();

  void setGeometry(const finalcut::FPoint& p, const finalcut::FSize& s, bool adjust = true) override;

 protected:
  void draw() override;
  void onKeyPress(finalcut::FKeyEvent* ev) override;
  void onWheel(finalcut::FWheelEvent* ev) override;
  void onMouseDown(finalcut::FMouseEvent* ev) override;

  std::vector<tLine> Lines;

 private:
  void MeasureLines();
  void UpdateLimits();
  void UpdateBars();
  std::shared_ptr<finalcut::FScrollbar> VBar, HBar;
  tScrollPos Pos_;
  std::vector<std::size_t> Widths;  // screen columns of each line measured so far
  std::size_t Longest_ = 0;
};

class tFileViewer : public tLineViewer {
 public:
  // Reads `fileName`; a file that cannot be opened or read leaves the view empty (or with
  // the lines read so far).
  tFileViewer(finalcut::FWidget* parent, const std::string& fileName);
};
