// A Windows helper for the end-to-end tests (.ci/windows runs it under Wine):
// makes an anonymous pipe that holds FEED_INPUT, its writer gone, runs each
// program of FEED_PROGRAMS (paths separated by '|') in turn with the pipe as
// standard input and this helper's output and error, and then writes what the
// pipe still holds, as `type in | (power & power & more)` would. It exits with
// the first status that is not 0, or 0; with 100 and a word on standard error
// where it cannot do its part.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int fail(const char* what) {
  std::fprintf(stderr, "pipe_feeder: %s (error %lu)\n", what, GetLastError());
  return 100;
}

// A path of this system's kind, as Wine gives it, names its file on drive Z:.
std::string windows_path(std::string path) {
  if (path.empty() || path[0] != '/') return path;
  for (char& c : path)
    if (c == '/') c = '\\';
  path.insert(0, "Z:");
  return path;
}

}  // namespace

int main() {
  const char* input = std::getenv("FEED_INPUT");
  const char* programs = std::getenv("FEED_PROGRAMS");
  if (input == nullptr || programs == nullptr) return fail("FEED_INPUT or FEED_PROGRAMS missing");
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  constexpr DWORD room = 1 << 16;  // more than any input of the tests, so that it goes in at once
  if (CreatePipe(&read_end, &write_end, &inherited, room) == 0) return fail("CreatePipe");
  SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
  const std::string text = input;
  DWORD written = 0;
  if (WriteFile(write_end, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) == 0 ||
      written != text.size())
    return fail("WriteFile");
  CloseHandle(write_end);

  int status = 0;
  const std::string list = programs;
  for (std::size_t at = 0; at <= list.size();) {
    std::size_t bar = list.find('|', at);
    if (bar == std::string::npos) bar = list.size();
    std::string command = "\"" + windows_path(list.substr(at, bar - at)) + "\"";
    at = bar + 1;
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = read_end;
    start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION run{};
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &run) ==
        0)
      return fail("CreateProcess");
    WaitForSingleObject(run.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(run.hProcess, &code);
    if (status == 0) status = static_cast<int>(code);
    CloseHandle(run.hThread);
    CloseHandle(run.hProcess);
  }

  // The rest, through the C runtime's text mode, as the programs write theirs.
  char block[4096];
  DWORD got = 0;
  while (ReadFile(read_end, block, sizeof block, &got, nullptr) != 0 && got > 0)
    std::fwrite(block, 1, got, stdout);
  return status;
}
