#pragma once
// A static text that wraps its words to the view's width (the library's label cuts long
// text instead). Lines past the view's height are not shown.

#include <final/final.h>

#include <string>

namespace ui {

class tStaticText : public finalcut::FWidget {
 public:
  tStaticText(finalcut::FWidget* parent, const std::string& text, int x, int y, int width, int height,
              bool centred = false);
  ~tStaticText() override;
  void SetText(const std::string& text);
  const std::string& Text() const { return Text_; }
  // Shows the text in the error colours (white on red), or in the normal ones.
  void SetErrorColour(bool on);

 protected:
  void draw() override;

 private:
  std::string Text_;
  bool Centred;
  bool Error = false;
};

}  // namespace ui
