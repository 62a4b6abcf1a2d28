// A child for the process tests under Wine.
//   win32_child CODE        three lines on standard output, one on standard error, exit CODE
//   win32_child --args ...  each argument as the C runtime read it, one a line, in brackets
//   win32_child --env NAME  the value of the environment variable NAME, or "(unset)"
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--args") == 0) {
    for (int i = 2; i < argc; ++i) std::printf("[%s]\n", argv[i]);
    return 0;
  }
  if (argc > 2 && std::strcmp(argv[1], "--env") == 0) {
    // Read wide and printed as UTF-8, the installer's rule, whatever the code page.
    wchar_t name[256], value[1024];
    ::MultiByteToWideChar(CP_UTF8, 0, argv[2], -1, name, 256);
    DWORD n = ::GetEnvironmentVariableW(name, value, 1024);
    char text[4096];
    ::WideCharToMultiByte(CP_UTF8, 0, value, -1, text, sizeof text, nullptr, nullptr);
    std::printf("%s\n", n ? text : "(unset)");
    return 0;
  }
  std::printf("out one\nout two | piped\nout three\n");
  std::fprintf(stderr, "err one\n");
  return argc > 1 ? std::atoi(argv[1]) : 0;
}
