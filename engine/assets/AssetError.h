#pragma once
#include <stdexcept>

namespace engine {

/// An asset that cannot be loaded; the message names its path under content/ and the reason.
class AssetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace engine
