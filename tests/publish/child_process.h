#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace hxt::test {

// Starts a program (looked up on PATH), its output going to output_file (or nowhere); the
// process id, or -1. posix_spawn rather than fork: the child runs no code of this process
// before exec, so a lock another thread held at the fork (ThreadSanitizer's own, say) cannot
// stop it. Nor QProcess, whose start-up ThreadSanitizer does not follow.
inline pid_t spawn(const std::vector<std::string>& command, const std::string& output_file = {}) {
  std::vector<char*> argv;
  for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);
  const char* output = output_file.empty() ? "/dev/null" : output_file.c_str();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output, O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

// Runs a program to its end; its exit status, or -1.
inline int run(const std::vector<std::string>& command) {
  const pid_t pid = spawn(command);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace hxt::test
