#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace hxt::test {

// Starts a program (looked up on PATH) with fork and exec, its output going to output_file (or
// nowhere). Plain fork rather than QProcess: ThreadSanitizer follows a fork, not Qt's clone.
inline pid_t spawn(const std::vector<std::string>& command, const std::string& output_file = {}) {
  std::vector<char*> argv;
  for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);
  const char* output = output_file.empty() ? "/dev/null" : output_file.c_str();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      ::dup2(fd, STDOUT_FILENO);
      ::dup2(fd, STDERR_FILENO);
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// Runs a program to its end; its exit status, or -1.
inline int run(const std::vector<std::string>& command) {
  const pid_t pid = spawn(command);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace hxt::test
