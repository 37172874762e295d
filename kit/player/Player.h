#pragma once
// The player component, on the player object (beside the walker, the input record and the iron
// sights): the player's hit points and death, the aiming flag, the weapon object, the pause and
// menu presses, the use control and the pointer capture of a mouse player.
//
// Hit points are on a scale of 1000 (a full health bar). Any shooter hurts the player through
// ApplyDamage; at 0 or below the player dies: `restarting` is set at once (the input record
// stops refreshing, the walker and the weapons stop), the screen fades to black over
// `deathFadeTime` seconds of game time and then the current scene is loaded again. Nothing is
// written to the store.
//
// Use: on the frame `useHold` goes down, a ray from the centre of the view (the record's `cam`)
// reaching `useDistance` metres looks for an NPC (an object with a CharacterDamage on it or
// above it) or an object tagged "Usable" and hands it to the use hooks. A use press that finds
// neither but hits a surface within `moveOrderDistance` hands that point to the move-order hooks
// (followers go there). The kit knows no NPC behaviour: the hooks are bound by whoever does.
#include <functional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/RaycastHit.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "kit/damage/HookList.h"

namespace kit {

class InputRecord;
class PlayerWalker;

class Player : public engine::Component {
  KRV_COMPONENT(Player)
 public:
  /// Runs when a use press finds an NPC or a "Usable" object: the object found (the one with the
  /// CharacterDamage, or the tagged one) and the ray's hit.
  using UseHook = std::function<void(Player&, engine::GameObject& target, const engine::RaycastHit& hit)>;
  /// Runs when a use press finds no NPC or "Usable" object but a surface: the point (world, metres).
  using MoveOrderHook = std::function<void(Player&, const engine::Vec3& point)>;
  /// Runs when the player takes a hit that lands (after hit points are reduced).
  using DamageHook = std::function<void(Player&, float amount, engine::GameObject* attacker)>;
  struct Shared {
    HookList<UseHook> onUse;
    HookList<MoveOrderHook> onMoveOrder;
    HookList<DamageHook> onDamage;
  };
  KRV_SHARED(Player)

 public:
  // ---- set by the scene ----
  float hitPoints = 1000.f;     ///< current hit points; 0 or below is dead
  float maxHitPoints = 1000.f;  ///< hit points of a full health bar
  engine::Ref<engine::GameObject> weaponObj;  ///< the weapon object: the weapon set and its weapons
  /// The player object is lifted out of its parent when the level starts (the camera follows it
  /// with its own smoothing then); clear: it stays under the walker's main object.
  bool removeRoot = false;
  float deathFadeTime = 1.2f;      ///< seconds of game time from death to the scene reload
  engine::Ref<engine::ui::Image> deathFade;  ///< full-screen black image faded in on death (optional)
  float useDistance = 2.5f;        ///< metres the use ray reaches for NPCs and "Usable" objects
  float moveOrderDistance = 50.f;  ///< metres the use ray reaches for a group move point
  /// Clicked by a pause or menu press while playing (the HUD's pause button, with its bindings).
  engine::Ref<engine::ui::Button> pauseButton;
  /// Clicked by a pause or menu press while it is shown (the pause panel's resume button).
  engine::Ref<engine::ui::Button> resumeButton;
  /// While any of these is shown, the pointer is free (menus, panels, cards).
  std::vector<engine::Ref<engine::GameObject>> menuPanels;

  // ---- state, read by the camera and the NPCs ----
  bool zoomed = false;      ///< aiming: the aim control held with a ready weapon, not sprinting
  bool dead = false;        ///< hit points ran out
  bool restarting = false;  ///< the level is being restarted (from death); input is frozen
  float deathTime = 0.f;    ///< game time of death, seconds

  /// A hit from any shooter (NPC weapons, explosions, scripts). A negative or non-finite amount
  /// is refused with a log line; a hit on a dead player does nothing.
  void ApplyDamage(float amount, engine::GameObject* attacker);
  /// A hit from no one in particular (scripts).
  void Hit(int amount);
  /// Hit points back up, at most to the full bar.
  void Heal(int amount);

  /// The input record on the player object (null when it has none).
  InputRecord* input() const;
  PlayerWalker* walker() const;

  /// The one place the kit asks for (or lets go of) the mouse pointer: the engine's input layer
  /// (engine::Input::setPointerCaptured), which the window host obeys. Captured, mouse movement
  /// is look and the left button fires; free, the pointer works the HUD.
  static void requestPointerCapture(engine::Engine& engine, bool captured);

 protected:
  void awake() override;
  void start() override;
  void update() override;
  void onDisable() override;

 private:
  void die();
  void use();
  void pauseOrResume();
  bool panelShown() const;
  void ReloadScene();  // scheduled by name after the death fade

  engine::Ref<InputRecord> input_;
  engine::Ref<PlayerWalker> walker_;
  bool useWasHeld_ = false;
};

}  // namespace kit
