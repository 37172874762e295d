/*
 * Drives a run frame by frame and keeps the object tree, its lifecycle hooks and its look-up lists
 * in agreement. step() advances the clocks, then visits active components through a prebuilt list
 * for starts and updates, with systems and the scheduler between. Changes to the tree only set
 * dirty flags; the lists are rebuilt at their next use. The flags awoken_, enabledNotified_ and
 * started_ are set before the matching hook runs, so a nested call does not deliver it twice.
 * Requested destruction is queued until the end of the frame, and a requested scene load follows
 * it.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

namespace {
// The list is a local static because registrars run during static initialisation, in an
// unspecified order across source files: the first call creates it, however early that comes.
std::vector<EngineInstaller>& installers() {
  static std::vector<EngineInstaller> list;
  return list;
}
}  // namespace

void registerEngineInstaller(EngineInstaller installer) { installers().push_back(installer); }

// Installers run last, when the store, the device and the content path are settled, so they may
// use all three.
Engine::Engine(EngineConfig config)
    : random_(config.seed), store_(std::move(config.store)), device_(std::move(config.device)) {
  log_.setEcho(config.echoLog);
  if (!store_) store_ = makeMemoryStore();
  if (!device_) device_ = std::make_unique<Device>();
  contentDir_ = config.contentDir;
  // The configured path wins, then a non-empty environment variable, then the path built in at
  // compile time. A variable that is set but empty counts as absent.
  if (contentDir_.empty()) {
    const char* env = std::getenv("KRV_CONTENT");
    contentDir_ = (env && *env) ? std::filesystem::path(env) : std::filesystem::path(KRV_CONTENT_DIR);
  }
  for (EngineInstaller i : installers()) i(*this);
}

Engine::~Engine() {
  // Objects go first (their hooks may still talk to services), then routines, then services.
  for (GameObject* r : roots()) destroyNow(*r);
  // Detached objects are in no root list, so the loop above misses them. Each pass climbs from the
  // last table entry to its root and destroys that whole tree, so the table shrinks until it is
  // empty.
  while (!objects_.empty()) {
    Transform* top = objects_.back()->transform().root();
    destroyNow(top->gameObject());
  }
  scheduler_.clear();
  systems_.clear();
  // This drops only the map's references; serviceOrder_ still holds the services, and the next
  // line ends them. A service that asks for another in its constructor is appended after it, so it
  // goes first and can still use the other while it is being destroyed.
  services_.clear();
  while (!serviceOrder_.empty()) serviceOrder_.pop_back();  // newest first
  shared_.clear();
}

// ---- the frame -------------------------------------------------------------------------

void Engine::step(double dt) {
  if (dt < 0) dt = 0;
  // 1 clocks
  clock_.unscaledDeltaTime = dt;
  // Only the scaled clock follows timeScale. At scale 0, now stands still and deltaTime is 0,
  // while real and unscaledDeltaTime carry on.
  clock_.deltaTime = dt * clock_.timeScale;
  clock_.now += clock_.deltaTime;
  clock_.real += dt;
  // The first frame seeds the average; later frames move it a fifth of the way to the new value.
  // From 0.010 with a frame of 0.020 it becomes 0.012.
  clock_.smoothDeltaTime =
      clock_.frame == 0 ? clock_.deltaTime : clock_.smoothDeltaTime + (clock_.deltaTime - clock_.smoothDeltaTime) * 0.2;
  ++clock_.frame;
  // 2 input
  runPhase(Phase::Input);
  // 3 starts
  runStarts();
  // 4 physics
  runPhase(Phase::Physics);
  // 5 updates
  runUpdates(false);
  // 6 scheduled calls
  scheduler_.runInvokes();
  // 7 routines
  scheduler_.runRoutines();
  // 8 engine systems
  runPhase(Phase::Systems);
  // 9 late updates
  runUpdates(true);
  // 10 destruction, then a requested scene load
  flushDestroyed();
  if (pendingLoad_) loadPendingScene();
}

void Engine::runPhase(Phase p) {
  // A copy: a system may add or remove systems while it runs. The buffer keeps its capacity.
  phaseScratch_.clear();
  for (auto& s : systems_)
    if (s.phase == p) phaseScratch_.push_back(s.system);
  for (size_t i = 0; i < phaseScratch_.size(); ++i) {
    System* s = phaseScratch_[i];
    // The pointer is looked up before it is used: a system removed by an earlier one in this phase
    // may already be gone. One added during the phase is not in the copy and waits for the phase's
    // next run.
    bool still = std::any_of(systems_.begin(), systems_.end(), [s](auto& e) { return e.system == s; });
    if (still) s->run(*this, p);
  }
}

void Engine::addSystem(System& system, Phase phase, int order) {
  // Removing first means that adding a registered system again moves it to its new phase and order
  // instead of running it twice. The engine keeps a plain pointer and does not own the system.
  removeSystem(system);
  // Kept sorted by phase, then order, then arrival: insert after every entry that goes first.
  auto at = std::find_if(systems_.begin(), systems_.end(), [&](const SystemEntry& e) {
    // The strict comparison puts equals in order of arrival: with orders 0 and 10 in a phase, a
    // new 0 lands between them.
    return e.phase > phase || (e.phase == phase && e.order > order);
  });
  systems_.insert(at, SystemEntry{&system, phase, order, systemSeq_++});
}

void Engine::removeSystem(System& system) {
  systems_.erase(std::remove_if(systems_.begin(), systems_.end(), [&](auto& e) { return e.system == &system; }),
                 systems_.end());
}

void Engine::rebuildOrder() {
  order_.clear();
  auto& stack = orderScratch_;
  auto visit = [&](GameObject* root) {
    stack.push_back(root);
    while (!stack.empty()) {
      GameObject* go = stack.back();
      stack.pop_back();
      for (size_t i = 1; i < go->components_.size(); ++i) order_.push_back(go->components_[i].get());
      // Children are pushed last to first, so the first child is popped next and its whole subtree
      // is listed before its sibling's.
      auto& ch = go->transform_->children_;
      for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
  };
  for (GameObject* r : persistentRoots_) visit(r);
  for (GameObject* r : sceneRoots_) visit(r);
  orderDirty_ = false;
}

// Builds the flat list that walkActive runs through. An object R with one framed component and a
// childless, component-free child K gives R at 0, the component at 1 and K at 2; both R and K then
// get end 3. An entered object's end is at least 1, which leaves 0 free to mark one listed alone.
void Engine::rebuildSteps() {
  steps_.clear();
  auto& stack = orderStack_;
  constexpr size_t kEnter = SIZE_MAX;
  auto visit = [&](GameObject* root) {
    stack.emplace_back(root, kEnter);
    while (!stack.empty()) {
      auto [go, entry] = stack.back();
      stack.pop_back();
      if (entry != kEnter) {
        steps_[entry].end = steps_.size();  // its whole subtree is listed
        continue;
      }
      go->listed_ = go->activeInHierarchy_;
      if (!go->listed_) {
        steps_.push_back({nullptr, go, 0});  // switching it on asks for a rebuild (propagateActive)
        continue;
      }
      // This second entry lies under the children on the stack, so it is popped only when the
      // subtree is complete and its end is known.
      stack.emplace_back(go, steps_.size());
      steps_.push_back({nullptr, go, 0});
      for (size_t i = 1; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        if (c->runsInFrame_) steps_.push_back({c, go, 0});
      }
      auto& ch = go->transform_->children_;
      for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.emplace_back(&(*it)->gameObject(), kEnter);
    }
  };
  for (GameObject* r : persistentRoots_) visit(r);
  for (GameObject* r : sceneRoots_) visit(r);
  stepsDirty_ = false;
}

const std::vector<Component*>& Engine::componentsInOrder() {
  if (orderDirty_) rebuildOrder();
  return order_;
}

template <class Visit>
void Engine::walkSubtree(GameObject& go, uint64_t began, Visit& visit) {
  // Rare: an object switched on during this phase that the walk had listed alone. It runs as
  // if it had been listed in full when the phase began: what was made since waits for the next.
  if (!go.activeInHierarchy_) return;
  for (size_t i = 1; i < go.components_.size(); ++i) {
    Component* c = go.components_[i].get();
    if (c->born_ < began && c->runsInFrame_) visit(*c);
  }
  // A copy, since hooks run below may change the child list. The parent test then leaves out a
  // child that an earlier hook moved elsewhere.
  std::vector<Transform*> kids = go.transform_->children_;
  for (Transform* k : kids) {
    GameObject& kg = k->gameObject();
    if (kg.born_ < began && kg.transform_->parent_ == go.transform_) walkSubtree(kg, began, visit);
  }
}

template <class Visit>
void Engine::walkActive(Visit visit) {
  if (stepsDirty_) rebuildSteps();
  // births_ is the next stamp to be given out. If it is 7 here, whatever existed before the phase
  // carries 0 to 6, and whatever hooks create during it carries 7 or more.
  const uint64_t began = births_;
  // Hooks that change the tree only mark steps_ dirty, and it is rebuilt at the start of a walk,
  // so its indexes hold while this one runs. Its pointers rely on destroy() queueing its work
  // instead of freeing at once.
  const std::vector<Step>& steps = steps_;
  for (size_t i = 0; i < steps.size();) {
    const Step& s = steps[i];
    ++i;
    if (s.component) {
      visit(*s.component);
    } else if (!s.end) {
      walkSubtree(*s.object, began, visit);
    } else if (!s.object->activeInHierarchy_) {
      i = s.end;  // switched off (or under one): nothing below it runs
    }
  }
}

void Engine::runStarts() {
  // Components that appear during this phase wait for the next frame's.
  walkActive([](Component& c) {
    // enabledNotified_ makes sure that awake() and onEnable() came before start(). A component
    // passed over here keeps started_ false and is considered again next frame. The active test is
    // needed although the list holds active objects: a component may switch off its own object,
    // and the entries right after it are still visited.
    if (c.started_ || !c.enabledNotified_ || c.destroyPending_) return;
    if (!c.enabled_ || !c.go_->activeInHierarchy_) return;
    c.started_ = true;
    c.start();
  });
}

void Engine::runUpdates(bool late) {
  walkActive([late](Component& c) {
    // Without started_ there is no update, so an object created after this frame's start phase,
    // say by a physics system, gets its first update in the next frame, after its start().
    if (!c.started_ || !c.enabled_ || !c.go_->activeInHierarchy_ || c.destroyPending_) return;
    if (late) c.lateUpdate();
    else c.update();
  });
}

bool Engine::callOperation(Component& c, std::string_view name, const OpArg& arg, bool publicOnly) {
  const OpInfo* op = c.type().findOp(name);
  // A non-public operation called with publicOnly gives the same false as a missing one.
  if (!op || (publicOnly && !op->isPublic)) return false;
  op->call(&c, arg);
  return true;
}

// ---- objects -----------------------------------------------------------------------------

GameObject* Engine::createDetached(std::string name, Transform* parent) {
  auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
  GameObject* go = owned.get();
  go->born_ = births_++;
  go->slot_ = objects_.size();
  objects_.push_back(std::move(owned));
  // Detached objects are filed under their tag too. Look-ups do not return them, because
  // findWithTag passes over what is not active in the hierarchy.
  index(*go);
  if (parent) {
    go->transform_->parent_ = parent;
    parent->children_.push_back(go->transform_);
  }
  return go;
}

GameObject* Engine::createObject(std::string name, Transform* parent) {
  GameObject* go = createDetached(std::move(name), parent);
  if (!parent) {
    go->live_ = true;
    sceneRoots_.push_back(go);
  } else {
    // A child takes both flags from its parent. Under a detached parent it stays detached and no
    // hooks run until goLive() reaches the tree.
    go->live_ = parent->gameObject().live_;
    go->persistent_ = parent->gameObject().persistent_;
  }
  orderChanged();
  if (go->live_) {
    bool parentActive = parent ? parent->gameObject().activeInHierarchy_ : true;
    propagateActive(*go, parentActive);
  }
  return go;
}

void Engine::goLive(GameObject& root) {
  std::vector<GameObject*> stack{&root};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    // The whole tree is marked live before any hook runs, because propagateActive refuses an
    // object that is not live and a hook may reach any part of the tree.
    g->live_ = true;
    for (Transform* c : g->transform_->children_) stack.push_back(&c->gameObject());
  }
  Transform* p = root.transform_->parent_;
  if (!p) attachRoot(root);
  orderChanged();
  propagateActive(root, p ? p->gameObject().activeInHierarchy_ : true);
}

void Engine::attachRoot(GameObject& go) {
  if (!go.live_) return;
  auto& list = go.persistent_ ? persistentRoots_ : sceneRoots_;
  if (std::find(list.begin(), list.end(), &go) == list.end()) list.push_back(&go);
  orderChanged();
}

void Engine::detachRoot(GameObject& go) {
  // Both lists are searched instead of the one persistent_ names: dontDestroyOnLoad changes that
  // flag before it calls this, while the object is still in the scene's list.
  for (auto* list : {&sceneRoots_, &persistentRoots_})
    list->erase(std::remove(list->begin(), list->end(), &go), list->end());
  orderChanged();
}

void Engine::parentChanged(GameObject& go) {
  if (!go.live_) return;
  Transform* p = go.transform_->parent_;
  if (p) go.persistent_ = p->gameObject().persistent_;
  bool parentActive = p ? p->gameObject().activeInHierarchy_ : true;
  // Hooks run only when the effective state changes. Moving an active object between two active
  // parents triggers none; moving it under an inactive one runs onDisable through its subtree.
  bool now = go.activeSelf_ && parentActive;
  if (now != go.activeInHierarchy_) {
    if (now) propagateActive(go, parentActive);
    else objectDeactivated(go);
  }
}

// Only switches on; objectDeactivated does the reverse. An object that is already active gets no
// hooks again, but its children are still examined, so one that is switched on yet not active is
// brought in.
void Engine::propagateActive(GameObject& go, bool parentActive) {
  bool now = go.live_ && go.activeSelf_ && parentActive;
  if (!now || go.activeInHierarchy_) {
    if (!now) return;
  }
  bool was = go.activeInHierarchy_;
  go.activeInHierarchy_ = true;
  // An object the walk lists in full may go off and on without a rebuild, since walkActive reads
  // its flag as it passes. One listed alone, or not yet listed, needs its components added.
  if (!go.listed_) stepsDirty_ = true;
  if (!was) runAwakeEnable(go);
  // Children as they are now: a hook above may have changed them.
  std::vector<Transform*> kids = go.transform_->children_;
  for (Transform* k : kids) {
    // A child's hook may switch this object off again; the remaining children must then stay
    // inactive.
    if (!go.activeInHierarchy_) break;
    GameObject& kg = k->gameObject();
    if (kg.transform_->parent_ != go.transform_) continue;
    if (kg.activeSelf_ && !kg.activeInHierarchy_) propagateActive(kg, true);
  }
}

void Engine::runAwakeEnable(GameObject& go) {
  // Index loop: a hook may add components to its own object.
  for (size_t i = 1; i < go.components_.size(); ++i) {
    Component* c = go.components_[i].get();
    if (!go.activeInHierarchy_) return;
    if (c->destroyPending_) continue;
    if (!c->awoken_) {
      // Set before the call: if componentEnabledChanged runs from inside awake(), it sees the
      // flag, sends onEnable() itself, and the test below then passes the component by.
      c->awoken_ = true;
      c->awake();
    }
    if (c->enabled_ && !c->enabledNotified_ && go.activeInHierarchy_) {
      c->enabledNotified_ = true;
      c->onEnable();
    }
  }
}

void Engine::runDisable(GameObject& go) {
  for (size_t i = 1; i < go.components_.size(); ++i) {
    Component* c = go.components_[i].get();
    // Only a component that was told onEnable is told onDisable, whatever enabled_ says now, so
    // the two stay paired.
    if (!c->enabledNotified_) continue;
    c->enabledNotified_ = false;
    scheduler_.stop(*c);
    c->onDisable();
  }
}

void Engine::objectActivated(GameObject& go) {
  Transform* p = go.transform_->parent_;
  propagateActive(go, p ? p->gameObject().activeInHierarchy_ : true);
}

void Engine::objectDeactivated(GameObject& go) {
  if (!go.activeInHierarchy_) return;
  // The flag drops before the hooks, so onDisable sees its object inactive and a nested call
  // returns at once. Children keep their own activeSelf_, which decides which of them come back
  // later.
  go.activeInHierarchy_ = false;
  runDisable(go);
  std::vector<Transform*> kids = go.transform_->children_;
  for (Transform* k : kids)
    if (k->gameObject().activeInHierarchy_) objectDeactivated(k->gameObject());
}

void Engine::stamp(Component& c) {
  c.born_ = births_++;
  // Kept on the component so that rebuildSteps and walkSubtree need not ask the type each time.
  c.runsInFrame_ = c.type().runsInFrame;
}

void Engine::componentAdded(Component& c) {
  stamp(c);
  orderChanged();
  GameObject& go = *c.go_;
  // On a detached or inactive object the component is only stamped; its awake() follows when the
  // object becomes active. On an active object awake() runs even if the component is disabled, and
  // only onEnable() is held back.
  if (!go.live_ || !go.activeInHierarchy_) return;
  c.awoken_ = true;
  c.awake();
  if (c.enabled_ && !c.enabledNotified_ && go.activeInHierarchy_) {
    c.enabledNotified_ = true;
    c.onEnable();
  }
}

void Engine::componentEnabledChanged(Component& c) {
  GameObject& go = *c.go_;
  if (!go.live_ || !go.activeInHierarchy_) return;
  if (c.enabled_ && !c.enabledNotified_) {
    // Reached when, for instance, the first component's awake() enables a later one on the same
    // object: the later one is woken here, ahead of its turn, and runAwakeEnable does not wake it
    // again.
    if (!c.awoken_) {
      c.awoken_ = true;
      c.awake();
    }
    c.enabledNotified_ = true;
    c.onEnable();
  } else if (!c.enabled_ && c.enabledNotified_) {
    c.enabledNotified_ = false;
    scheduler_.stop(c);
    c.onDisable();
  }
}

void Engine::destroy(GameObject* object) {
  if (!object || object->destroyPending_) return;
  object->destroyPending_ = true;
  // Outside a frame (tests, the simulation between frames) this is the end of the next frame.
  destroyQueue_.emplace_back(object);
}

void Engine::destroy(Component* component) {
  // A transform is refused because its object reads transform_ throughout its life. The pending
  // flag keeps a component from being queued twice.
  if (!component || component->destroyPending_ || dynamic_cast<Transform*>(component)) return;
  component->destroyPending_ = true;
  componentDestroyQueue_.push_back(component);
}

void Engine::dontDestroyOnLoad(GameObject& object) {
  Transform* root = object.transform_->root();
  GameObject& r = root->gameObject();
  if (r.persistent_) return;
  std::vector<GameObject*> stack{&r};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    g->persistent_ = true;
    for (Transform* c : g->transform_->children_) stack.push_back(&c->gameObject());
  }
  detachRoot(r);
  attachRoot(r);
}

void Engine::flushDestroyed() {
  // Destroying may queue more destruction (a hook destroying something else): loop until calm.
  while (!componentDestroyQueue_.empty() || !destroyQueue_.empty()) {
    // Components go before objects because this queue holds plain pointers, which would dangle
    // once the owning object was freed. The queue is moved out first, so that hooks add to a fresh
    // one while this one is being walked.
    auto comps = std::move(componentDestroyQueue_);
    componentDestroyQueue_.clear();
    for (Component* c : comps) destroyComponentNow(*c);
    auto objs = std::move(destroyQueue_);
    destroyQueue_.clear();
    // An entry whose ancestor went first reads as empty.
    for (auto& r : objs)
      if (GameObject* g = r.get()) destroyNow(*g);
  }
}

void Engine::destroyComponentNow(Component& c) {
  GameObject& go = *c.go_;
  if (c.enabledNotified_) {
    c.enabledNotified_ = false;
    scheduler_.stop(c);
    c.onDisable();
  }
  // A component that never woke gets no onDestroy. The scheduler must forget the owner before the
  // erase below, which frees the component; c must not be used after that.
  if (c.awoken_) c.onDestroy();
  scheduler_.ownerGone(c);
  auto it = std::find_if(go.components_.begin(), go.components_.end(), [&](auto& p) { return p.get() == &c; });
  if (it != go.components_.end()) go.components_.erase(it);
  orderChanged();
}

// Destroys at once, without the queue. The whole subtree is disabled before the first onDestroy
// runs, and the object leaves the parent or root list and the tag index before its memory goes.
void Engine::destroyNow(GameObject& go) {
  if (go.activeInHierarchy_) objectDeactivated(go);
  // Children first, so a parent's OnDestroy sees a consistent world below it.
  std::vector<Transform*> kids = go.transform_->children_;
  for (Transform* k : kids) destroyNow(k->gameObject());
  // Runs from the last component down to index 1: with three entries it visits 2, then 1, and
  // leaves 0.
  for (size_t i = go.components_.size(); i-- > 1;) {
    Component* c = go.components_[i].get();
    if (c->awoken_) {
      c->awoken_ = false;
      c->onDestroy();
    }
    scheduler_.ownerGone(*c);
  }
  if (Transform* p = go.transform_->parent_) {
    auto& sib = p->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), go.transform_), sib.end());
  } else {
    detachRoot(go);
  }
  orderChanged();
  unindex(go);
  // Swap-remove from the object table.
  size_t slot = go.slot_;
  if (slot < objects_.size() && objects_[slot].get() == &go) {
    // Held until the end of this block, so the object is freed after the table is whole again.
    // Removing slot 1 of 4 moves entry 3 into slot 1, corrects its slot_ and leaves three entries.
    std::unique_ptr<GameObject> dying = std::move(objects_[slot]);
    if (slot != objects_.size() - 1) {
      objects_[slot] = std::move(objects_.back());
      objects_[slot]->slot_ = slot;
    }
    objects_.pop_back();
  }
}

template <class Match>
GameObject* Engine::firstActive(Match match) const {
  // Depth first, kept objects first: the scene order.
  std::vector<GameObject*> stack;
  // Scene roots are pushed first and so lie beneath the kept ones; the reverse order makes the
  // first root of each list come off first.
  for (auto it = sceneRoots_.rbegin(); it != sceneRoots_.rend(); ++it) stack.push_back(*it);
  for (auto it = persistentRoots_.rbegin(); it != persistentRoots_.rend(); ++it) stack.push_back(*it);
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    // Skips the subtree too, since nothing below an inactive object is active in the hierarchy.
    if (!g->activeInHierarchy_) continue;
    if (match(*g)) return g;
    auto& ch = g->transform_->children_;
    for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(&(*it)->gameObject());
  }
  return nullptr;
}

GameObject* Engine::find(std::string_view name) const {
  return firstActive([name](const GameObject& g) { return g.name_ == name; });
}

GameObject* Engine::findPath(std::string_view path) const {
  if (path.empty()) return nullptr;
  if (path.front() == '/') path.remove_prefix(1);
  size_t slash = path.find('/');
  // "/A/B/C" gives head "A" and rest "B/C". Roots may share a name, so when one has no such
  // descendant the search goes on to the next.
  std::string_view head = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  for (const auto* list : {&persistentRoots_, &sceneRoots_})
    for (GameObject* r : *list)
      if (r->name_ == head) {
        if (rest.empty()) return r;
        if (Transform* t = r->transform_->find(rest)) return &t->gameObject();
      }
  return nullptr;
}

GameObject* Engine::findWithTag(std::string_view tag) const {
  // Usually one active object carries a tag (the player, the main camera): found without a
  // walk. With several, the scene order decides.
  auto it = tagged_.find(tag);
  if (it == tagged_.end()) return nullptr;
  GameObject* active = nullptr;
  for (GameObject* g : it->second) {
    if (!g->activeInHierarchy_) continue;
    // A second active match means order matters, and this list has none to offer: unindex moves
    // its last entry into gaps.
    if (active) return firstActive([tag](const GameObject& o) { return o.tag_ == tag; });
    active = g;
  }
  return active;
}

void Engine::index(GameObject& go) {
  auto& list = tagged_[go.tag_];
  go.tagSlot_ = list.size();
  list.push_back(&go);
}

void Engine::unindex(GameObject& go) {
  auto it = tagged_.find(go.tag_);
  if (it == tagged_.end()) return;
  auto& list = it->second;
  if (go.tagSlot_ < list.size() && list[go.tagSlot_] == &go) {
    list[go.tagSlot_] = list.back();
    list[go.tagSlot_]->tagSlot_ = go.tagSlot_;
    list.pop_back();
  }
}

void Engine::retag(GameObject& go, std::string tag) {
  // Must come before the tag changes, because unindex finds the list through the object's current
  // tag.
  unindex(go);
  go.tag_ = std::move(tag);
  index(go);
}

Component* Engine::findObjectOfType(const TypeInfo& type) const {
  // The cast lets a const look-up refresh the cached order; the tree itself is not changed.
  for (Component* c : const_cast<Engine*>(this)->componentsInOrder())
    if (c->type().isA(type) && c->gameObject().activeInHierarchy()) return c;
  return nullptr;
}

std::vector<GameObject*> Engine::roots() const {
  std::vector<GameObject*> out = persistentRoots_;
  out.insert(out.end(), sceneRoots_.begin(), sceneRoots_.end());
  return out;
}

size_t Engine::rootIndex(const GameObject& root) const {
  auto at = [&](const std::vector<GameObject*>& list) {
    return static_cast<size_t>(std::find(list.begin(), list.end(), &root) - list.begin());
  };
  if (size_t i = at(persistentRoots_); i < persistentRoots_.size()) return i;
  // With two kept roots, the second of the scene's own roots is at 2 + 1 = 3.
  if (size_t i = at(sceneRoots_); i < sceneRoots_.size()) return persistentRoots_.size() + i;
  return SIZE_MAX;
}

GameObject* Engine::cloneTree(const GameObject& src, Transform* parent, std::unordered_map<Object*, Object*>& map) {
  GameObject* dst = createDetached(src.name_, parent);
  dst->setTag(src.tag_);
  dst->layer_ = src.layer_;
  dst->activeSelf_ = src.activeSelf_;
  dst->transform_->localPosition_ = src.transform_->localPosition_;
  dst->transform_->localRotation_ = src.transform_->localRotation_;
  dst->transform_->localScale_ = src.transform_->localScale_;
  map.emplace(const_cast<GameObject*>(&src), dst);
  map.emplace(src.transform_, dst->transform_);
  for (size_t i = 1; i < src.components_.size(); ++i) {
    const Component* sc = src.components_[i].get();
    // A type without a create function cannot be copied, so the clone goes without that component
    // and the map has no entry for it.
    if (!sc->type().create) continue;
    std::unique_ptr<Component> dc = sc->type().create();
    dc->go_ = dst;
    dc->enabled_ = sc->enabled_;
    map.emplace(const_cast<Component*>(sc), dc.get());
    Component* added = dc.get();
    stamp(*added);
    dst->components_.push_back(std::move(dc));
    added->attached();
  }
  for (Transform* k : src.transform_->children_) cloneTree(k->gameObject(), dst->transform_, map);
  return dst;
}

GameObject* Engine::instantiate(const GameObject& original, std::optional<Vec3> position,
                                std::optional<Quat> rotation, Transform* parent) {
  std::unordered_map<Object*, Object*> map;
  GameObject* root = cloneTree(original, parent, map);
  Remap remap = [&map](Object* o) -> Object* {
    if (!o) return nullptr;
    auto it = map.find(o);
    return it != map.end() ? it->second : o;  // outside the copied tree: the copy refers to the same thing
  };
  // Fields are copied in a second pass, once the map is complete: a component may refer to an
  // object that is cloned later than itself.
  for (auto& [from, to] : map) {
    auto* sc = dynamic_cast<Component*>(from);
    if (!sc || dynamic_cast<Transform*>(sc)) continue;
    auto* dc = static_cast<Component*>(to);
    // Each type lists its own fields, so the chain of bases is followed to copy inherited ones.
    // Shared fields belong to the class and are left alone.
    for (const TypeInfo* t = &sc->type(); t; t = t->base)
      for (const FieldInfo& f : t->fields)
        if (!f.shared && f.copy) f.copy(dc, sc, remap);
  }
  // Placed before goLive(), so awake() and onEnable() already see the final position and rotation.
  if (position) root->transform_->setPosition(*position);
  if (rotation) root->transform_->setRotation(*rotation);
  // The parent decides, not the original: without a parent the copy goes live, and under a
  // detached parent it waits for that tree's goLive().
  bool live = parent ? parent->gameObject().live_ : true;
  if (live) {
    if (parent) root->persistent_ = parent->gameObject().persistent_;
    goLive(*root);
  }
  return root;
}

// ---- scenes ------------------------------------------------------------------------------

void Engine::loadScene(std::string name) {
  if (!pendingLoad_) pendingLoad_ = SceneRequest{std::move(name), -1};
}

void Engine::loadScene(int buildIndex) {
  if (!pendingLoad_) pendingLoad_ = SceneRequest{"", buildIndex};
}

void Engine::loadPendingScene() {
  if (!pendingLoad_) return;
  SceneRequest req = *pendingLoad_;
  // Cleared before loading, so a loadScene() call made during the load is kept as a new request,
  // and a load that throws is not tried again next frame.
  pendingLoad_.reset();
  doLoad(req);
}

void Engine::unloadScene() {
  for (auto& s : systems_) s.system->sceneUnloading(*this);
  // A copy, because destroyNow takes each root out of sceneRoots_. Kept roots are in the other
  // list and stay.
  std::vector<GameObject*> roots = sceneRoots_;
  for (GameObject* r : roots) destroyNow(*r);
  destroyQueue_.clear();
  componentDestroyQueue_.clear();
}

void Engine::doLoad(const SceneRequest& req) {
  // Queued destruction of kept objects still happens; the scene's own objects all go.
  flushDestroyed();
  unloadScene();
  clock_.sceneLoadedAt = clock_.now;
  // Set before the loader runs, so hooks of the new scene read the new identity. After a request
  // by index the name is empty unless setSceneIdentity() fills it in.
  sceneName_ = req.name;
  sceneIndex_ = req.buildIndex;
  if (!loader_)
    throw std::runtime_error("no scene loader: cannot load " +
                             (req.name.empty() ? "#" + std::to_string(req.buildIndex) : req.name));
  try {
    loader_(*this, req);
  } catch (const std::exception& e) {
    log_.error(std::string("scene load failed: ") + e.what());
    std::vector<GameObject*> roots = sceneRoots_;
    for (GameObject* r : roots) destroyNow(*r);
    throw;
  }
#if defined(__GLIBC__)
  // The old scene went in small blocks scattered among ones that live on, so glibc keeps their
  // pages and a session's resident size would creep up load after load: a load, a pause anyway,
  // hands the free pages back.
  malloc_trim(0);
#endif
}

Engine::Census Engine::census() const {
  Census c;
  c.objects = objects_.size();
  for (const auto& go : objects_) c.components += go->components().size();
  c.routines = scheduler_.runningRoutines();
  c.scheduledCalls = scheduler_.pendingCalls();
  return c;
}

// ---- settings ----------------------------------------------------------------------------

const Json& Engine::settings(const std::string& name) {
  auto it = settings_.find(name);
  if (it != settings_.end()) return it->second;
  // This empty object is stored when the file is missing or broken, so the file is not tried again
  // and a parse error is logged once per run.
  Json value = Json::object();
  std::filesystem::path p = contentDir_ / "settings" / (name + ".json");
  std::ifstream in(p);
  if (in) {
    try {
      value = Json::parse(in);
    } catch (const std::exception& e) {
      log_.error("settings " + p.string() + ": " + e.what());
      value = Json::object();
    }
  }
  // Entries of a std::map stay where they are when others are added, so references handed out
  // earlier remain valid.
  return settings_.emplace(name, std::move(value)).first->second;
}

}  // namespace engine
