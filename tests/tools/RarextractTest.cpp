// The rarextract command: exit status and the line that names the first failure.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testutil/TestUtil.h"
#include "unrar/ExtractTestSupport.h"

namespace {

const std::string kRarextract = INSTALLER_BINARY_DIR "/tools/rarextract/rarextract";

}  // namespace

// Skipped, not failed, when the rarextract binary at kRarextract is missing or not executable.
TEST(RarextractCommand, ExitsWithTheFirstFailureAndItsReason) {
  if (::access(kRarextract.c_str(), X_OK) != 0) GTEST_SKIP() << "rarextract not built";
  testutil::tTempDir tmp;
  tRarEntryLayout damaged = extracttest::File("bad.txt", "damaged");
  // The entry gets a stored CRC that does not match its data, so extracting it must fail while
  // ok.txt in the same archive is intact.
  damaged.CrcOverride = 0x1234;
  struct tCase {
    const char* What;
    std::vector<tRarEntryLayout> Entries;
    int Exit;
    std::string Said;
  };
  // The expected line names the output path under out as BAD.TXT and gives the reason; an empty
  // Said means stderr must stay empty.
  const std::vector<tCase> cases = {
      {"whole", {extracttest::File("ok.txt", "ok")}, 0, ""},
      {"a damaged entry", {extracttest::File("ok.txt", "ok"), damaged}, 1,
       "rarextract: '" + (tmp / "out/BAD.TXT") + "': CRC mismatch: the data is damaged\n"},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::string arc = extracttest::Make(tmp, "a.rar", c.Entries);
    // Paths are single-quoted for the shell, and stderr goes to the file err so the test can read
    // it; ">" truncates it on each case.
    std::string cmd = "'" + kRarextract + "' '" + arc + "' '" + (tmp / "out") + "' 2>'" + (tmp / "err") + "'";
    int status = std::system(cmd.c_str());
    // std::system returns a wait status; a run that did not exit normally maps to -1, which
    // matches no expected code.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.Exit);
    std::string err = testutil::ReadFile(tmp / "err");
    // A failure only needs to contain Said, so other stderr lines are allowed.
    if (c.Said.empty())
      EXPECT_EQ(err, "");
    else
      EXPECT_NE(err.find(c.Said), std::string::npos) << err;
  }
}
