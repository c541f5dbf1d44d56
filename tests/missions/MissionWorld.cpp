/*
 * Registers TestCar for reflection and exposes its dropOffPoint by name.
 */
#include "MissionWorld.h"

namespace sky::testing {

void TestCar::reflect(Reflector<TestCar>& r) { r.field("dropOffPoint", &TestCar::dropOffPoint); }
SKY_REGISTER(TestCar)

}  // namespace sky::testing
