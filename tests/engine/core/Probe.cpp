/*
 * Registers Probe for reflection; traceUpdates is left out, unlike label and hits.
 */
#include "tests/engine/core/Probe.h"

namespace krv::test {
KRV_REGISTER(Probe, engine::Component)
void Probe::reflect(engine::TypeBuilder<Probe>& t) {
  t.field("label", &Probe::label).field("hits", &Probe::hits).op("Hit", &Probe::Hit).op("HitWith", &Probe::HitWith);
}
}  // namespace krv::test
