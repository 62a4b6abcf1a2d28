#include "platform/Win32Errors.h"

#include <cerrno>

namespace {

struct tMapped {
  uint32_t Code;
  int Errno;
};

// Win32 codes by number, so that the table is the same on every host.
constexpr tMapped kMapped[] = {
    {2, ENOENT},          // ERROR_FILE_NOT_FOUND
    {3, ENOENT},          // ERROR_PATH_NOT_FOUND
    {4, EMFILE},          // ERROR_TOO_MANY_OPEN_FILES
    {5, EACCES},          // ERROR_ACCESS_DENIED
    {6, EBADF},           // ERROR_INVALID_HANDLE
    {8, ENOMEM},          // ERROR_NOT_ENOUGH_MEMORY
    {14, ENOMEM},         // ERROR_OUTOFMEMORY
    {15, ENOENT},         // ERROR_INVALID_DRIVE
    {16, EACCES},         // ERROR_CURRENT_DIRECTORY
    {17, EXDEV},          // ERROR_NOT_SAME_DEVICE
    {18, ENOENT},         // ERROR_NO_MORE_FILES
    {19, EROFS},          // ERROR_WRITE_PROTECT
    {39, ENOSPC},         // ERROR_HANDLE_DISK_FULL
    {53, ENOENT},         // ERROR_BAD_NETPATH
    {67, ENOENT},         // ERROR_BAD_NET_NAME
    {80, EEXIST},         // ERROR_FILE_EXISTS
    {82, EACCES},         // ERROR_CANNOT_MAKE
    {87, EINVAL},         // ERROR_INVALID_PARAMETER
    {112, ENOSPC},        // ERROR_DISK_FULL
    {145, ENOTEMPTY},     // ERROR_DIR_NOT_EMPTY
    {161, ENOENT},        // ERROR_BAD_PATHNAME
    {183, EEXIST},        // ERROR_ALREADY_EXISTS
    {191, ENOEXEC},       // ERROR_INVALID_EXE_SIGNATURE
    {193, ENOEXEC},       // ERROR_BAD_EXE_FORMAT
    {206, ENAMETOOLONG},  // ERROR_FILENAME_EXCED_RANGE
    {267, ENOTDIR},       // ERROR_DIRECTORY
    {1113, EILSEQ},       // ERROR_NO_UNICODE_TRANSLATION
    {1920, EACCES},       // ERROR_CANT_ACCESS_FILE
    {1921, ELOOP},        // ERROR_CANT_RESOLVE_FILENAME
};

struct tText {
  int Errno;
  const char* Text;
};

// Worded as the Linux host words them, so that a log reads the same on both.
const tText kTexts[] = {
    {EPERM, "Operation not permitted"},
    {ENOENT, "No such file or directory"},
    {EINTR, "Interrupted system call"},
    {EIO, "Input/output error"},
    {E2BIG, "Argument list too long"},
    {ENOEXEC, "Exec format error"},
    {EBADF, "Bad file descriptor"},
    {EAGAIN, "Resource temporarily unavailable"},
    {ENOMEM, "Cannot allocate memory"},
    {EACCES, "Permission denied"},
    {EFAULT, "Bad address"},
    {EBUSY, "Device or resource busy"},
    {EEXIST, "File exists"},
    {EXDEV, "Invalid cross-device link"},
    {ENODEV, "No such device"},
    {ENOTDIR, "Not a directory"},
    {EISDIR, "Is a directory"},
    {EINVAL, "Invalid argument"},
    {EMFILE, "Too many open files"},
    {EFBIG, "File too large"},
    {ENOSPC, "No space left on device"},
    {EROFS, "Read-only file system"},
    {ENAMETOOLONG, "File name too long"},
    {ENOSYS, "Function not implemented"},
    {ENOTEMPTY, "Directory not empty"},
    {ELOOP, "Too many levels of symbolic links"},
    {EILSEQ, "Invalid or incomplete multibyte or wide character"},
    {EOVERFLOW, "Value too large for defined data type"},
    {ECANCELED, "Operation canceled"},
    {ENOTSUP, "Operation not supported"},
};

}  // namespace

int ErrnoFromWin32(uint32_t code) {
  if (code == 0) return 0;
  for (const tMapped& m : kMapped)
    if (m.Code == code) return m.Errno;
  return code < 0x10000 ? kWin32ErrorBase + int(code) : EIO;
}

const char* StandardErrorText(int err) {
  for (const tText& t : kTexts)
    if (t.Errno == err) return t.Text;
  return nullptr;
}
