#pragma once
// Child processes for the crash trials: started with exec (a fresh process, as a game is),
// with an optional pipe on fd 3, limits and an unprivileged user; their output is collected.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace crashtrials {

struct Launch {
  std::vector<std::string> argv;  ///< argv[0] is the program
  int ackFd = -1;                 ///< becomes the child's fd 3 when set
  std::optional<long> fileSizeLimit;  ///< bytes (RLIMIT_FSIZE); SIGXFSZ is ignored so writes fail instead
  bool unprivileged = false;      ///< root runs it as nobody, so file modes hold
  bool captureOutput = true;      ///< stdout and stderr into files read back by finish()
};

class Process {
 public:
  explicit Process(const Launch& launch);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  void kill(int signal);
  /// Waits for it; the exit code, or -signal when a signal ended it.
  int finish();
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  pid_t pid_ = -1;
  int outFd_ = -1, errFd_ = -1;
  std::optional<int> status_;
  std::string out_, err_;
};

/// True when this process can start children as nobody (it is root and may switch users).
bool canDropPrivileges();

}  // namespace crashtrials
