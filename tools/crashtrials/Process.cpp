/*
 * Runs a program as a child with fork and exec, optionally with captured output, a file size limit
 * or fewer rights. The constructor returns once the child is forked; finish waits for it, stores
 * its status and collects the output. That stored status tells kill and the destructor whether the
 * child still needs attention.
 */
#include "tools/crashtrials/Process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace crashtrials {

namespace {

constexpr uid_t kNobody = 65534;

// Output goes to unlinked temporary files rather than pipes, so a child that writes a lot
// never blocks on a parent that is busy sleeping towards its kill.
int scratchFile() {
  char name[] = "/tmp/krv-crashtrials-out-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error(std::string("cannot make a scratch file: ") + std::strerror(errno));
  // The open descriptor keeps the file alive without a name, so nothing is left behind even after
  // a crash.
  unlink(name);
  return fd;
}

std::string readFrom(int fd) {
  std::string text;
  // The child's copies share this file offset, which stands at the end of its output.
  if (lseek(fd, 0, SEEK_SET) < 0) return text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  return text;
}

}  // namespace

bool canDropPrivileges() { return geteuid() == 0; }

Process::Process(const Launch& launch) {
  if (launch.captureOutput) {
    outFd_ = scratchFile();
    errFd_ = scratchFile();
  }
  std::vector<char*> argv;
  for (const std::string& a : launch.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ > 0) return;

  // The child: only async-signal-safe calls from here to exec.
  if (launch.ackFd >= 0 && launch.ackFd != 3) {
    dup2(launch.ackFd, 3);
    close(launch.ackFd);
  }
  if (outFd_ >= 0) {
    dup2(outFd_, 1);
    dup2(errFd_, 2);
  }
  if (launch.fileSizeLimit) {
    // Ignored, the signal no longer kills: a write past the limit fails with EFBIG instead, and
    // exec keeps that setting.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{static_cast<rlim_t>(*launch.fileSizeLimit), static_cast<rlim_t>(*launch.fileSizeLimit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  if (launch.unprivileged && geteuid() == 0) {
    // The user id goes last, since changing groups needs root.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
  }
  execv(argv[0], argv.data());
  _exit(127);
}

Process::~Process() {
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    finish();
  }
  if (outFd_ >= 0) close(outFd_);
  if (errFd_ >= 0) close(errFd_);
}

void Process::kill(int signal) {
  // Once reaped, the pid may belong to another process.
  if (pid_ > 0 && !status_) ::kill(pid_, signal);
}

int Process::finish() {
  if (!status_) {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Exit code 3 gives 3, death by SIGKILL gives -9.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1000;
    if (outFd_ >= 0) out_ = readFrom(outFd_);
    if (errFd_ >= 0) err_ = readFrom(errFd_);
  }
  return *status_;
}

}  // namespace crashtrials
