/*
 * Joins file, location and reason into one message before moving each into its own field, omitting
 * an empty location.
 */
#include "engine/scene/SceneError.h"

namespace engine {

SceneError::SceneError(std::string file, std::string location, std::string reason)
    : AssetError(file + ": " + (location.empty() ? std::string() : location + ": ") + reason),
      file_(std::move(file)),
      location_(std::move(location)),
      reason_(std::move(reason)) {}

}  // namespace engine
