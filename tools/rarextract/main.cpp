// rarextract ARCHIVE DESTDIR: extracts a RAR 1.5 archive with the installer's extractor,
// paths kept. Exit code 0 when every entry came out, 1 otherwise (the first failing entry
// and the reason are printed), 2 for bad usage.
#include <cstdio>
#include <string>

#include "platform/Platform.h"
#include "strutil/StrUtil.h"
#include "unrar/RarExtractor.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: rarextract ARCHIVE DESTDIR\n");
    return 2;
  }
  tRarExtractor extractor(argv[1]);
  UnRARCode result = extractor.Extract(IncludeTrailingSeparator(argv[2]), true);
  if (result != eOK || extractor.EntriesInError() != 0) {
    std::fprintf(stderr, "rarextract: %s: result %d, %d entries in error\n", extractor.ArcName().c_str(), int(result),
                 extractor.EntriesInError());
    std::fprintf(stderr, "rarextract: %s\n", extractor.FirstFailure().Text().c_str());
    return 1;
  }
  return 0;
}
