#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "child_process.h"
#include "support/private_user_folders.h"

namespace hxt::test {

inline bool port_accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

inline int free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// A real Mosquitto broker on a free loopback port, with its configuration, persistence and any
// certificate or password file in a temporary folder of its own.
class MosquittoBroker {
 public:
  // extra: more lines for the listener (TLS, passwords); anonymous clients are allowed unless
  // extra says otherwise.
  explicit MosquittoBroker(std::string extra = "allow_anonymous true\n")
      : extra_(std::move(extra)) {}
  ~MosquittoBroker() {
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  const std::filesystem::path& dir() const { return dir_; }
  // For files the configuration names that live in dir(); takes effect at the next start.
  void set_extra(std::string extra) { extra_ = std::move(extra); }
  int port() const { return port_; }

  // Starts the broker, on the port it had before if it ran already; true once it listens.
  bool start() {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (port_ == 0 || (attempt > 0 && !started_once_)) port_ = free_loopback_port();
      write_config();
      pid_ = spawn({"/usr/sbin/mosquitto", "-c", (dir_ / "broker.conf").string()},
                   (dir_ / "broker.log").string());
      if (pid_ < 0) return false;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < deadline &&
             ::waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (port_accepts(port_)) {
          started_once_ = true;
          return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      stop();  // exited (port taken meanwhile) or never listened: try again
      std::ifstream log(dir_ / "broker.log");
      std::cerr << "mosquitto did not start:\n" << log.rdbuf() << "\n";
      if (started_once_) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }

  // SIGTERM saves the retained messages and sessions; SIGKILL loses what was not saved.
  void stop(int signal = SIGTERM) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  void write_config() {
    std::ofstream conf(dir_ / "broker.conf", std::ios::trunc);
    // Run as root, the broker would switch to the user "mosquitto", who may not read this
    // folder; naming the current user keeps it as it is.
    const passwd* user = ::getpwuid(::geteuid());
    conf << "user " << (user ? user->pw_name : "mosquitto") << "\n"
         << "persistence true\n"
         << "persistence_location " << dir_.string() << "/\n"
         << "log_dest none\n"
         << "listener " << port_ << " 127.0.0.1\n"
         << extra_;
  }

  std::filesystem::path dir_ = make_temp_dir("hxt-mosquitto-XXXXXX");
  std::string extra_;
  int port_ = 0;
  bool started_once_ = false;
  pid_t pid_ = 0;
};

}  // namespace hxt::test
