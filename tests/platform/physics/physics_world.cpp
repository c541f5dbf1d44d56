/*
 * Registers the test behaviours for reflection, exposing one field, the velocity of FrameMover.
 */
#include "physics_world.h"

namespace sky::test {

void ContactLog::reflect(Reflector<ContactLog>&) {}
SKY_REGISTER(ContactLog)

void FrameMover::reflect(Reflector<FrameMover>& r) {
  r.field("velocity", &FrameMover::velocity);
}
SKY_REGISTER(FrameMover)

}  // namespace sky::test
