/*
 * Copies the scene-assigned text into the store on creation, over whatever was saved there, then
 * logs it.
 */
#include "game/flow/GameId.h"

#include "engine/core/Engine.h"
#include "game/flow/ProgressKeys.h"

namespace game {

KRV_REGISTER(GameId, engine::Component)

void GameId::reflect(engine::TypeBuilder<GameId>& t) { t.field("gameid", &GameId::gameid); }

void GameId::awake() {
  engine().store().setText(krv::flow::kGameId, gameid);
  log(gameid);
}

}  // namespace game
