/*
 * Shows the target drive list and the free-space line and links them by broadcast. tDriveList
 * holds the letters from DriveLetters and describes each one through DescribeDrive only when its
 * row is drawn. When focus moves, it sends cmFreeSpace with ReportedFreeKiB. tFreeSpaceText stores
 * the value carried by its command and redraws it against the requirement.
 */
#include "app/DriveList.h"

#include "app/Commands.h"
#include "app/DriveInfo.h"
#include "platform/Platform.h"

tDriveList::tDriveList(ui::tCmdDialog* owner, int x, int y, int width, int height, bool includeCdDrives,
                       bool alwaysKnown, int64_t requiredKiB)
    : tLazyList(owner, x, y, width, height),
      Owner(owner),
      Letters_(DriveLetters(includeCdDrives)),
      AlwaysKnown(alwaysKnown),
      Required(requiredKiB) {
  SetCount(int(Letters_.size()));
}

void tDriveList::SetData(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
  auto pos = Letters_.find(letter);
  // A letter that is not listed focuses the first row.
  SetCurrent(pos == std::string::npos ? 0 : int(pos));
}

char tDriveList::GetData(char fallback) const {
  return Current() < int(Letters_.size()) ? Letters_[std::size_t(Current())] : fallback;
}

std::string tDriveList::RowText(int row) {
  if (row < 0 || row >= int(Letters_.size())) return {};
  return DescribeDrive(Letters_[std::size_t(row)], Required).Text;
}

void tDriveList::CurrentChanged() {
  if (Current() >= int(Letters_.size())) return;
  const tDriveInfo& info = DescribeDrive(Letters_[std::size_t(Current())], Required);
  // -1 travels as is, so the line shows "<unknown>".
  Owner->Broadcast(tNotice{cmFreeSpace, long(ReportedFreeKiB(info, AlwaysKnown)), {}});
}

tFreeSpaceText::tFreeSpaceText(finalcut::FWidget* parent, int x, int y, int width, int64_t requiredKiB,
                               int command)
    : tStaticText(parent, "", x, y, width, 1), Required(requiredKiB), Command(command) {
  Show();
}

bool tFreeSpaceText::Receive(const tNotice& notice) {
  if (notice.Command != Command) return false;
  Available = notice.Value;
  Show();
  return true;
}

void tFreeSpaceText::Show() {
  SetText(FreeSpaceText(Available));
  SetErrorColour(FreeSpaceShort(Available, Required));
}
