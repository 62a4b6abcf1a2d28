// lnkhelp.dll for Windows: the current user's Start Menu folder as the shell knows it, and
// shell links (.lnk) written by the shell's own link object. Texts in and out are UTF-8, the
// installer's rule for every text that meets the system.
//
// Entry points (stdcall on 32-bit Windows, exported without decoration):
//   IcoInit()                    the Start Menu folder, no trailing separator; "" when unknown
//   IcoCreateLink(link, target)  1 when the link file was written, 0 otherwise

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

#define LNK_EXPORT extern "C" __declspec(dllexport)

namespace {

std::string StartMenuAnswer;  // what the last IcoInit returned; lives until the next call

bool Wide(const char* text, std::wstring& out) {
  if (!text) return false;
  int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
  if (n <= 0) return false;
  out.assign(std::size_t(n), L'\0');
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, out.data(), n) != n) return false;
  out.pop_back();  // the terminating zero
  return true;
}

std::string Narrow(const wchar_t* text) {
  int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string out(std::size_t(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.pop_back();
  return out;
}

std::string FindStartMenu() {
  wchar_t dir[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_STARTMENU | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, dir)))
    return std::string();
  std::wstring path = dir;
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  // A user's Start Menu always has its Programs folder.
  ::CreateDirectoryW((path + L"\\Programs").c_str(), nullptr);
  return Narrow(path.c_str());
}

// COM for this thread as long as the object lives, unless the caller set it up otherwise.
class tCom {
 public:
  tCom() : Result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~tCom() {
    if (SUCCEEDED(Result_)) ::CoUninitialize();
  }
  bool Usable() const { return SUCCEEDED(Result_) || Result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT Result_;
};

template <class T>
struct tReleaser {
  T* P = nullptr;
  ~tReleaser() {
    if (P) P->Release();
  }
};

bool CreateLink(const char* linkArg, const char* targetArg) {
  std::wstring link, target;
  if (!Wide(linkArg, link) || !Wide(targetArg, target) || link.empty() || target.empty()) return false;
  tCom com;
  if (!com.Usable()) return false;
  tReleaser<IShellLinkW> shellLink;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shellLink.P))))
    return false;
  std::wstring workDir = target.substr(0, target.find_last_of(L"\\/"));
  if (workDir.size() == 2) workDir += L'\\';  // the root keeps its separator
  if (FAILED(shellLink.P->SetPath(target.c_str())) || FAILED(shellLink.P->SetWorkingDirectory(workDir.c_str())) ||
      FAILED(shellLink.P->SetShowCmd(SW_SHOWNORMAL)))
    return false;
  tReleaser<IPersistFile> file;
  if (FAILED(shellLink.P->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.P)))) return false;
  return SUCCEEDED(file.P->Save(link.c_str(), TRUE));
}

}  // namespace

LNK_EXPORT const char* WINAPI IcoInit(void) {
  try {
    StartMenuAnswer = FindStartMenu();
  } catch (...) {
    StartMenuAnswer.clear();
  }
  return StartMenuAnswer.c_str();
}

LNK_EXPORT unsigned char WINAPI IcoCreateLink(const char* link, const char* target) {
  try {
    return CreateLink(link, target) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
