#pragma once
// The smallest skinned model for pose tests: Root > Arm (1 m up), both joints of the skin;
// clips "up" (the arm raised from 1 m to 1.5 m) and "turn" (the arm turned 90 degrees about z
// and moved 1 m along x), each over one second.
#include <memory>

#include "engine/assets/Model.h"

namespace krv::test {

inline std::shared_ptr<engine::Model> armModel() {
  using engine::ChannelPath;
  using engine::Vec3;
  using engine::Vec4;
  auto m = std::make_shared<engine::Model>();
  engine::ModelNode root, arm;
  root.name = "Root";
  arm.name = "Arm";
  arm.parent = 0;
  arm.translation = Vec3(0.f, 1.f, 0.f);
  arm.rest = glm::translate(engine::Mat4(1.f), arm.translation);
  m->nodes = {root, arm};
  m->skin.joints = {0, 1};
  m->skin.inverseBind = {engine::Mat4(1.f), glm::inverse(arm.rest)};
  auto channel = [](ChannelPath path, Vec4 a, Vec4 b) {
    engine::ModelChannel c;
    c.node = 1;
    c.path = path;
    c.times = {0.f, 1.f};
    c.values = {a, b};
    return c;
  };
  const engine::Quat q = engine::math::angleAxis(90.f, Vec3(0.f, 0.f, 1.f));
  const Vec4 none(0.f, 0.f, 0.f, 1.f), quarter(q.x, q.y, q.z, q.w);
  engine::ModelClip up{"up", 1.f, {channel(ChannelPath::Translation, Vec4(0.f, 1.f, 0.f, 0.f), Vec4(0.f, 1.5f, 0.f, 0.f))}};
  engine::ModelClip turn{"turn", 1.f,
                         {channel(ChannelPath::Rotation, none, quarter),
                          channel(ChannelPath::Translation, Vec4(1.f, 1.f, 0.f, 0.f), Vec4(1.f, 1.f, 0.f, 0.f))}};
  m->clips = {up, turn};
  return m;
}

}  // namespace krv::test
