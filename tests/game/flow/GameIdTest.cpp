// GameId: the scene's text identity reaches the store and the log when it is created.
#include <gtest/gtest.h>

#include "game/flow/GameId.h"
#include "tests/game/flow/FlowFixture.h"

namespace {

class GameIdTest : public krv::test::FlowFixture {};

TEST_F(GameIdTest, WritesAndLogsItsTextWhenCreatedAndOverwritesAnOldOne) {
  store().setText("GameId", "older build");
  engine::GameObject* go = make("GameId", nullptr, false);
  go->addComponent<game::GameId>()->gameid = "krv city 2";
  live(go);
  EXPECT_EQ(store().getText("GameId"), "older build");  // not created while inactive
  go->setActive(true);
  EXPECT_EQ(store().getText("GameId"), "krv city 2");
  EXPECT_TRUE(logHas("krv city 2"));
}

}  // namespace
