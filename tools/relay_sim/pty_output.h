#pragma once

#include <memory>
#include <string>

#include "relay_sim/output.h"

namespace hxt::relay_sim {

// A new pseudo-terminal. The simulator keeps its slave open in raw mode, so the raw settings
// survive readers coming and going, nothing hangs up while no reader is there, and the input
// queue the readers share can be measured.
class PtyOutput : public Output {
 public:
  // Throws std::system_error when no pseudo-terminal can be had.
  static std::unique_ptr<PtyOutput> open();
  ~PtyOutput() override;
  PtyOutput(const PtyOutput&) = delete;
  PtyOutput& operator=(const PtyOutput&) = delete;

  int fd() const override { return master_; }
  const std::string& path() const override { return path_; }
  int queued_bytes() const override;

 private:
  PtyOutput(int master, int slave, std::string path);

  int master_;
  int slave_;
  std::string path_;
};

}  // namespace hxt::relay_sim
