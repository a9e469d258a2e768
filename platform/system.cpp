/*
 * Answers questions about the process, the user's folders and the machine through Linux and POSIX
 * calls, and launches the desktop's file browser. The functions share no state; the path functions
 * fill the caller's buffer and refuse a result that would be cut short.
 */
#include "platform/system.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/log.h"

extern char** environ;

int zent_program_path(char* buffer, int size) {
  if (size <= 1) return 0;
  // readlink adds no terminator and cuts a long path silently, so a result that fills the buffer
  // counts as too long.
  ssize_t length = readlink("/proc/self/exe", buffer, static_cast<size_t>(size));
  if (length <= 0 || length >= size) return 0;
  buffer[length] = '\0';
  return static_cast<int>(length);
}

int zent_user_data_folder(char* buffer, int size) {
  const char* xdg = getenv("XDG_DATA_HOME");
  int length;
  if (xdg && xdg[0] == '/') {
    length = snprintf(buffer, static_cast<size_t>(size), "%s", xdg);
  } else {
    const char* home = getenv("HOME");
    if (!home || home[0] != '/') return 0;
    length = snprintf(buffer, static_cast<size_t>(size), "%s/.local/share", home);
  }
  // snprintf answers the length it needed, so size or more means the path was cut.
  if (length <= 0 || length >= size) return 0;
  while (length > 1 && buffer[length - 1] == '/') buffer[--length] = '\0';
  // Trailing slashes are gone but a lone "/" stays: "/data//" gives "/data" and 5.
  return length;
}

int zent_folder_show(const char* path) {
  // A path that looks like an option must not be read as one.
  char argument[1100];
  snprintf(argument, sizeof argument, "%s%s", path[0] == '-' ? "./" : "", path);
  char program[] = "xdg-open";
  char* argv[] = {program, argument, nullptr};
  pid_t child;
  // The error number is the return value here, not errno.
  int failed = posix_spawnp(&child, program, nullptr, nullptr, argv, environ);
  if (failed) {
    zent_log("Can't run xdg-open: %s\n", strerror(failed));
    return 0;
  }
  int status = 0;
  pid_t waited;
  do waited = waitpid(child, &status, 0);
  while (waited < 0 && errno == EINTR);
  // A launcher ended by a signal counts as failed too.
  if (waited < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    zent_log("xdg-open failed on \"%s\"\n", argument);
    return 0;
  }
  return 1;
}

unsigned long long zent_physical_memory() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  // Widened before multiplying, so the product is not limited to the range of long.
  return static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(page_size);
}

int zent_working_set_request(unsigned long long lower, unsigned long long upper) { return -1; }

// Holds for the whole process, and programs it starts inherit it.
void zent_broken_pipe_ignore() { signal(SIGPIPE, SIG_IGN); }
