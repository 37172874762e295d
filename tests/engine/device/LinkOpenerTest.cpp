/*
 * Checks which links a device agrees to open, how they reach the system's opener program, and how
 * total memory is read from a meminfo text. The plain Device records accepted links in a list, so
 * the refusal rules are tested without starting a process. SystemDevice starts a real one:
 * FakeOpener puts a script named xdg-open at the front of PATH, and the script writes what it
 * received to a file that the test reads back. PATH and the output variable belong to the whole
 * process, so the fake must exist before a link is opened and restores PATH when it goes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/device/SystemDevice.h"

namespace fs = std::filesystem;
using engine::Device;
using engine::SystemDevice;

TEST(LinkOpener, OnlyWebAndStoreLinksThatAreOneArgumentPass) {
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"http://example.com", true},
      {"https://example.com/path?q=1&r=2#top", true},
      {"HTTPS://Example.com", true},
      {"market://details?id=com.krv.police", true},
      {"itms-apps://itunes.apple.com/app/id123456", true},
      {"https://x;rm", true},  // one argument, never read by a shell: harmless
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<b>hi</b>", false},
      {"http://x y", false},
      {"https://x;rm -rf ~", false},
      {"https://x\n--help", false},
      {"https://x\ty", false},
      {" https://x", false},
      {"", false},
      {"https://", false},
      {"ftp://example.com", false},
      {"mailto:a@example.com", false},
      {"intent://scan#Intent;scheme=zxing;end", false},
      {"http:/example.com", false},
      {"//example.com", false},
      {"xhttps://example.com", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Device::linkAllowed(c.url), c.allowed) << '"' << c.url << '"';
  // A NUL inside the link would cut it short for the opener.
  EXPECT_FALSE(Device::linkAllowed(std::string_view("https://a\0b", 11)));
}

TEST(LinkOpener, ARefusedLinkIsLoggedAndNotHandedOn) {
  Device device;
  engine::Log log;
  log.setEcho(false);
  EXPECT_FALSE(device.openLink("javascript:alert(1)", log));
  EXPECT_TRUE(device.openedLinks().empty());
  ASSERT_FALSE(log.lines().empty());
  EXPECT_EQ(log.lines().back(), "link refused: javascript:alert(1)");
  EXPECT_TRUE(device.openLink("https://example.com", log));
  // Comparing the whole list also shows that the refused link was not recorded later.
  EXPECT_EQ(device.openedLinks(), (std::vector<std::string>{"https://example.com"}));
}

namespace {

/// A temporary folder holding a fake `xdg-open` that writes its argument count and arguments.
class FakeOpener {
 public:
  FakeOpener() {
    static int serial = 0;
    // The process id separates test programs running at once, and the serial separates fakes
    // within one program.
    dir_ = fs::temp_directory_path() / ("krv-opener-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const fs::path script = dir_ / "xdg-open";
    // The stream is a temporary, so the script is written out and closed at the end of this
    // statement, before it can be run. It builds its answer in a ".part" file and renames it last,
    // so the final name appears only once the content is complete.
    std::ofstream(script) << "#!/bin/sh\n"
                             "out=\"$KRV_FAKE_OPENER_OUT\"\n"
                             "printf '%s' \"$#\" > \"$out.part\"\n"
                             "for a in \"$@\"; do printf '\\n%s' \"$a\" >> \"$out.part\"; done\n"
                             "mv \"$out.part\" \"$out\"\n";
    // Without the execute permission the script could not be started through PATH.
    fs::permissions(script, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    // Copied into a string because the pointer from getenv may stop being valid once setenv
    // changes PATH.
    oldPath_ = path ? path : "";
    ::setenv("PATH", (dir_.string() + ":" + oldPath_).c_str(), 1);
  }
  ~FakeOpener() {
    ::setenv("PATH", oldPath_.c_str(), 1);
    ::unsetenv("KRV_FAKE_OPENER_OUT");
    // With an error code the removal reports failure instead of throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const fs::path& dir() const { return dir_; }

  /// What the opener wrote for this run, waiting up to five seconds for it; empty if nothing.
  std::string expectRun(const std::string& name) {
    // The script takes its output path from the environment, so this must be called before the
    // link is opened. A new name for each run keeps an earlier answer from being read as the
    // current one.
    const fs::path out = dir_ / name;
    ::setenv("KRV_FAKE_OPENER_OUT", out.c_str(), 1);
    return out.string();
  }
  static std::string read(const std::string& file) {
    // At most 500 waits of 10 ms, five seconds in all. If the file never appears, the stream fails
    // to open and the result is an empty string.
    for (int i = 0; i < 500 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  fs::path dir_;
  std::string oldPath_;
};

}  // namespace

TEST(SystemDeviceLinks, TheOpenerGetsTheLinkAsItsOnlyArgument) {
  FakeOpener opener;
  SystemDevice device;
  engine::Log log;
  log.setEcho(false);
  // Several links below carry shell syntax that would create this file if a shell interpreted
  // them. They write ${IFS} where a command needs a space, since a real space would get the link
  // refused first.
  const std::string marker = (opener.dir() / "pwned").string();
  const std::string links[] = {
      "https://example.com/a;b;c",
      "https://example.com/$(touch${IFS}" + marker + ")",
      "https://example.com/`touch${IFS}" + marker + "`",
      "https://example.com/?q=\"quoted\"&r='single'",
      "market://details?id=com.krv.police&x=|&&>" + marker,
  };
  int run = 0;
  for (const std::string& url : links) {
    const std::string out = opener.expectRun("run" + std::to_string(run++));
    ASSERT_TRUE(device.openLink(url, log)) << url;
    // The script prints the argument count, then each argument after a newline, so "1" and the
    // unchanged link prove it was neither split nor expanded.
    EXPECT_EQ(FakeOpener::read(out), "1\n" + url);
  }
  EXPECT_FALSE(fs::exists(marker)) << "nothing in a link was run";
  EXPECT_EQ(device.deviceType(), engine::DeviceType::Desktop);
}

TEST(SystemDeviceLinks, AnOpenerThatCannotStartIsReportedAsAFailure) {
  SystemDevice device("krv-no-such-opener-here");
  engine::Log log;
  log.setEcho(false);
  EXPECT_FALSE(device.openLink("https://example.com", log));
  ASSERT_FALSE(log.lines().empty());
  EXPECT_EQ(log.lines().back(), "error: link could not be opened: https://example.com");
}

TEST(SystemDeviceMemory, ReadsTotalMemoryFromMeminfo) {
  FakeOpener tmp;  // only for its folder
  const struct {
    const char* what;
    const char* text;
    // Kilobytes divided by 1024 and rounded down: 16318480 kB gives 15936. A number that fits 64
    // bits but not an int is capped at INT_MAX, while one beyond 64 bits counts as unreadable.
    std::optional<int> mb;
  } cases[] = {
      {"usual file", "MemTotal:       16318480 kB\nMemFree:         1000 kB\n", 15936},
      {"not the first line", "Junk: 1 kB\nMemTotal: 2097152 kB\n", 2048},
      {"no MemTotal", "MemFree: 1000 kB\n", std::nullopt},
      {"not a number", "MemTotal: lots kB\n", std::nullopt},
      {"negative", "MemTotal: -5 kB\n", std::nullopt},
      {"another unit", "MemTotal: 16 GB\n", std::nullopt},
      {"empty", "", std::nullopt},
      {"beyond an int of megabytes", "MemTotal: 99999999999999999 kB\n", INT_MAX},
      {"beyond 64 bits", "MemTotal: 999999999999999999999999 kB\n", std::nullopt},
  };
  for (const auto& c : cases) {
    const fs::path file = tmp.dir() / "meminfo";
    // Opening the stream empties the file left by the previous case, and the temporary closes it
    // before it is read.
    std::ofstream(file) << c.text;
    EXPECT_EQ(SystemDevice::readMemoryMB(file), c.mb) << c.what;
  }
  EXPECT_EQ(SystemDevice::readMemoryMB(tmp.dir() / "missing"), std::nullopt);

  const fs::path file = tmp.dir() / "meminfo";
  std::ofstream(file) << "MemTotal: 8388608 kB\n";
  EXPECT_EQ(SystemDevice("xdg-open", file).systemMemoryMB(), 8192);
  std::ofstream(file) << "garbage";
  // When the file gives no number, the result must equal what the base Device reports.
  EXPECT_EQ(SystemDevice("xdg-open", file).systemMemoryMB(), Device().systemMemoryMB()) << "unreadable: the default";
}
