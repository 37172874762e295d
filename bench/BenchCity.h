// The city the gameplay benchmarks stand in: 2,000 colliders on 300 m, one seed, so that "in
// the city" names the same streets in every figure the benchmarks report.
#pragma once

#include "engine/core/Engine.h"
#include "tools/citygen/CityGen.h"

namespace bench {

inline citygen::CityBlock buildBenchCity(engine::Engine& engine) {
  citygen::CityParams p;
  p.size = 300.f;
  p.colliderCount = 2000;
  citygen::CityBlock city = citygen::generate(7, p);
  citygen::build(engine, city);
  return city;
}

}  // namespace bench
