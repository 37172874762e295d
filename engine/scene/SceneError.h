#pragma once
#include <string>

#include "engine/assets/AssetError.h"

namespace engine {

/// A scene, fragment or template file that cannot be built: names the file (under content/),
/// the JSON location (a JSON pointer such as /objects/2/components/0/fields/speed) and the reason.
class SceneError : public AssetError {
 public:
  SceneError(std::string file, std::string location, std::string reason);
  const std::string& file() const { return file_; }
  const std::string& location() const { return location_; }  ///< empty for the file as a whole
  const std::string& reason() const { return reason_; }

 private:
  std::string file_, location_, reason_;
};

}  // namespace engine
