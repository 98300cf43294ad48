// Times whole runs of a program with scripted answers.
//
// Usage: bench_run [--first-prompt] RUNS PROGRAM ANSWERS
//
// Runs PROGRAM RUNS times in the current directory with ANSWERS on standard
// input and prints the median, lowest and highest wall time in seconds.
// Output goes to /dev/null; with --first-prompt it goes to a pipe instead and
// the time is taken when the first "? " arrives (the run is then let finish
// on its own input).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

double runOnce(const char* program, const char* answers, bool firstPrompt) {
  int in = ::open(answers, O_RDONLY);
  int out = firstPrompt ? -1 : ::open("/dev/null", O_WRONLY);
  int pipeFds[2] = {-1, -1};
  if (in < 0 || (!firstPrompt && out < 0) || (firstPrompt && ::pipe(pipeFds) != 0)) {
    std::perror("bench_run");
    std::exit(1);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, firstPrompt ? pipeFds[1] : out, STDOUT_FILENO);
  char* argv[] = {const_cast<char*>(program), nullptr};

  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0) {
    std::perror("bench_run: spawn");
    std::exit(1);
  }
  auto stop = start;
  if (firstPrompt) {
    ::close(pipeFds[1]);
    std::string seen;
    char buffer[4096];
    bool found = false;
    ssize_t got = 0;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
      if (!found) {
        seen.append(buffer, static_cast<std::size_t>(got));
        if (seen.find("? ") != std::string::npos) {
          stop = std::chrono::steady_clock::now();
          found = true;
        }
      }
    }
    ::close(pipeFds[0]);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!firstPrompt) {
    stop = std::chrono::steady_clock::now();
    ::close(out);
  }
  ::close(in);
  posix_spawn_file_actions_destroy(&actions);
  return std::chrono::duration<double>(stop - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  bool firstPrompt = argc > 1 && std::strcmp(argv[1], "--first-prompt") == 0;
  if (firstPrompt) {
    ++first;
  }
  if (argc - first != 3) {
    std::fprintf(stderr, "usage: bench_run [--first-prompt] RUNS PROGRAM ANSWERS\n");
    return 2;
  }
  int runs = std::atoi(argv[first]);
  std::vector<double> times;
  for (int i = 0; i < std::max(runs, 1); ++i) {
    times.push_back(runOnce(argv[first + 1], argv[first + 2], firstPrompt));
  }
  std::sort(times.begin(), times.end());
  std::printf("%.6f %.6f %.6f\n", times[times.size() / 2], times.front(), times.back());
  return 0;
}
