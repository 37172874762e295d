/*
 * Loads each JSON file under the content folder's anim tree through the engine's own asset
 * service, as a clip or a controller depending on its path, and fails naming any file that is
 * rejected or comes back empty.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/anim/AnimationAssets.h"
#include "tests/support/EngineFixture.h"

// Every controller (content/anim/*.json) and clip (content/anim/clips/*.json) the game ships loads.
class AnimationContentTest : public krv::test::EngineFixture {};

TEST_F(AnimationContentTest, ShippedControllersAndClipsLoad) {
  auto& assets = eng().service<engine::AnimationAssets>();
  const auto root = eng().contentDir() / "anim";
  ASSERT_TRUE(std::filesystem::is_directory(root)) << root;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".json") continue;
    // The prefix test needs a content-relative path with forward slashes:
    // content/anim/clips/pulse.json becomes anim/clips/pulse.json.
    std::string path = std::filesystem::relative(entry.path(), eng().contentDir()).generic_string();
    bool isClip = path.starts_with("anim/clips/");
    // Caught per file, so one rejected asset is reported and the walk still reaches the rest.
    try {
      if (isClip) EXPECT_GT(assets.loadClip(path)->length, 0.f) << path;
      else EXPECT_FALSE(assets.loadController(path)->layers.empty()) << path;
    } catch (const engine::AnimError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}
