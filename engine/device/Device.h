#pragma once
// Device and application services, as the host provides them.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log;

enum class Reachability { NotReachable, Carrier, LocalNetwork };
enum class DeviceType { Desktop, Handheld };

class Device {
 public:
  virtual ~Device() = default;

  virtual Reachability reachability() const { return reachability_; }
  void setReachability(Reachability r) { reachability_ = r; }
  bool online() const { return reachability() != Reachability::NotReachable; }

  virtual std::vector<std::string> qualityLevels() const;
  int qualityLevel() const { return quality_; }
  virtual void setQualityLevel(int level);

  int systemMemoryMB() const { return memoryMB_; }
  void setSystemMemoryMB(int mb) { memoryMB_ = mb; }
  DeviceType deviceType() const { return type_; }
  void setDeviceType(DeviceType t) { type_ = t; }

  bool screenNeverSleeps() const { return neverSleep_; }
  virtual void setScreenNeverSleeps(bool on) { neverSleep_ = on; }

  /// Opens an http, https or app-store link without a shell; anything else is refused
  /// and logged. Returns whether the link was handed on.
  bool openLink(std::string_view url, Log& log);
  const std::vector<std::string>& openedLinks() const { return opened_; }
  /// Whether `url` uses a scheme the device may open.
  static bool linkAllowed(std::string_view url);

  void quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

 protected:
  /// Hands an accepted link to the system; the headless device only records it.
  virtual bool launch(const std::string& /*url*/) { return true; }

 private:
  Reachability reachability_ = Reachability::LocalNetwork;
  int quality_ = 5;  // the top level until one is chosen
  int memoryMB_ = 4096;
  DeviceType type_ = DeviceType::Handheld;
  bool neverSleep_ = false;
  bool quitRequested_ = false;
  std::vector<std::string> opened_;
};

}  // namespace engine
