// The level objects' per-frame work allocates nothing once they run: bars, the HUD count-up,
// the typing briefing, the progress bar, the shine and the rotators.
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/camera/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "game/level/AutoType.h"
#include "game/level/Coin_Particles.h"
#include "game/level/HitPointsBar.h"
#include "game/level/RPB4.h"
#include "game/level/ShiningItem.h"
#include "game/level/UIHEALTH.h"
#include "game/level/rotateobj.h"
#include "game/level/tirerotate3.h"
#include "kit/player/Player.h"
#include "tests/game/level/LevelFixture.h"
#include "tests/support/AllocationCounter.h"

namespace {

class LevelSteadyFrame : public krv::test::LevelFixture {};

TEST_F(LevelSteadyFrame, RunningLevelObjectsAllocateNothingPerFrame) {
  choose(1, 0);
  store().setInt("Coins", 100);
  engine::GameObject* root = make("Scene");
  LevelObjects lo = levelScene(root);
  lo.lm->CoinsImage = make("CoinsImage", root, false);
  engine::GameObject* eye = make("Eye", root);
  eye->setTag("MainCamera");
  eye->addComponent<engine::Camera>();

  // An enemy's bar, the player's bar.
  auto* enemy = make("Enemy", root)->addComponent<kit::CharacterDamage>();
  engine::GameObject* barObject = make("HealthBar", &enemy->gameObject());
  barObject->addComponent<engine::ui::Canvas>()->renderMode = engine::ui::RenderMode::WorldSpace;
  auto* bar = barObject->addComponent<game::HitPointsBar>();
  bar->character = enemy;
  bar->bar = make("Fill", barObject)->addComponent<engine::ui::Image>();
  engine::GameObject* body = make("Body", root);
  body->addComponent<kit::Player>();
  body->addComponent<game::UIHEALTH>()->healthimage = make("Health", root)->addComponent<engine::ui::Image>();

  // A progress bar, a shine, two rotators.
  engine::GameObject* loading = make("Loading", root);
  auto* progress = loading->addComponent<game::RPB4>();
  progress->LoadingBar = make("Bar", loading);
  progress->LoadingBar->addComponent<engine::ui::Image>();
  progress->TextIndicator = make("Percent", loading);
  progress->TextIndicator->addComponent<engine::ui::Text>();
  engine::FieldContext none;
  progress->type().findField("speed")->set(progress, 5.0, none);
  engine::GameObject* shiny = make("Shiny", root);
  shiny->addComponent<engine::ui::Image>()->material = material("shine");
  shiny->addComponent<game::ShiningItem>()->Max = 1.f;
  make("Fan", root)->addComponent<game::rotateobj>();
  make("Wheel", root)->addComponent<game::tirerotate3>()->Tirespeed = 90;

  // A briefing typing with its sound.
  engine::GameObject* panel = make("Briefing", root);
  auto* typer = panel->addComponent<game::AutoType>();
  auto* sound = panel->addComponent<engine::audio::AudioSource>();
  sound->playOnAwake = false;
  sound->clip = headShotClip();
  typer->audioS = sound;
  typer->guiText = text("Text", panel);
  typer->message1.assign(10, std::string(200, 'x'));
  live(root);
  typer->TimeSchale1();  // as the GameManager's start does in the scene

  // The coin collector, a coin picked up: the count-up runs through the measured frames.
  engine::GameObject* player = walker("Player", "Player");
  player->addComponent<game::Coin_Particles>();
  frames(2);
  engine::GameObject* coin = make("Coin");
  coin->setTag("coin");
  zone(coin, {0, 0, 5});
  live(coin);
  walkTo(player, {0, 0, 5});
  seconds(1.1);  // the count is under way
  ASSERT_EQ(lo.cash->text.find('$'), std::string::npos);
  enemy->Hit(30);

  krv::test::AllocationCounter counter;
  frames(60);
  EXPECT_EQ(counter.count(), 0);
  EXPECT_EQ(lo.cash->text, "120");  // still counting when the measure began, done by its end
  EXPECT_GT(typer->guiText->text.size(), 10u);
  EXPECT_LT(typer->guiText->text.size(), 200u);
  EXPECT_FLOAT_EQ(bar->bar->fillAmount(), 0.7f);
}

}  // namespace
