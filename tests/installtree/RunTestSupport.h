#pragma once
// A scratch installation: install.dat and sources in a temporary directory (the current
// directory while the test runs), a target directory, and a headless log collector.

#include <gtest/gtest.h>

#include <optional>

#include "installtree/Errors.h"
#include "installtree/InstDataRoot.h"
#include "installtree/LogLines.h"
#include "installtree/ReadInstDat.h"
#include "testutil/TestUtil.h"

class tRunFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Cd.emplace(Tmp.Path);
    SetNotify(&Collector);
    Target = Tmp / "target";
    testutil::fs::create_directories(Target);
  }
  void TearDown() override {
    SetNotify(nullptr);
    Root.reset();
    Cd.reset();
  }
  void Read(const std::string& installDat) {
    testutil::WriteFile(Tmp / "install.dat", installDat);
    Root = ReadInstallDat("install.dat");
    Root->SetParamValue(Target);
  }
  // Runs the installation; the critical error's message, or empty when it completed.
  std::string RunInstall() {
    try {
      Root->Install();
    } catch (const eCriticalError& e) {
      return e.what();
    }
    return std::string();
  }
  // The log as shown, with the date of the header masked.
  std::vector<std::string> Shown() const { return Masked(Collector.Log.Lines()); }
  static std::vector<std::string> Masked(std::vector<std::string> lines) {
    const std::string started = "Installation started ";
    for (auto& l : lines)
      if (l.rfind(started, 0) == 0) l = started + "<date>";
    return lines;
  }
  static std::vector<std::string> FileLines(const std::string& path) {
    std::vector<std::string> lines;
    std::string text = testutil::ReadFile(path), line;
    for (char c : text) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
  }
  std::vector<std::string> SavedLog() const { return Masked(FileLines(Target + "/qxinst.log")); }
  std::vector<std::string> FileList() const { return FileLines(Target + "/FileList.txt"); }

  // What a run logs before and after the walk when nothing fails.
  static std::vector<std::string> Header() {
    return {"Orvane v2.1 Installation Process Log", "Installation started <date>", ""};
  }
  // The summary of a run with `failed` failed actions (none: "Installation complete.").
  static std::vector<std::string> Summary(int failed = 0) {
    std::vector<std::string> lines = {"", failed == 0 ? "Installation complete."
                                                      : "Installation complete, but " + std::to_string(failed) +
                                                            " actions failed; see the messages above."};
    return Join(lines, Closing());
  }
  // What every completed or cancelled run logs last; each personality names the files as
  // they are written.
  static std::vector<std::string> Closing() {
    bool win32 = Platform().IsWin32();
    return {"",
            win32 ? "The content of this log window has been saved to QXINST.LOG in the"
                  : "The content of this log window has been saved to qxinst.log in the",
            win32 ? "installation directory; a detailed filelist has been stored in FILELIST.TXT."
                  : "installation directory; a detailed filelist has been stored in FileList.txt.",
            "",
            "Thank you for using Orvane!"};
  }
  static std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  static std::vector<std::string> ListFile(const std::vector<std::string>& entries) {
    return Join(Join({"Orvane v2.1 Installation File List - detailed", ""}, entries), {"", "End of log"});
  }

  testutil::tTempDir Tmp;
  std::optional<testutil::tChangeDir> Cd;
  std::string Target;
  tLogCollector Collector;
  std::unique_ptr<tInstDataRoot> Root;
};
