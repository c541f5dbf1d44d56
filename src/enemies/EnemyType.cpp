/*
 * Registers two flags with reflection so scene data can set them.
 */
#include "enemies/EnemyType.h"

namespace sky {

void EnemyType::reflect(Reflector<EnemyType>& r) {
  r.field("isPublic", &EnemyType::isPublic);
  r.field("isEnemy", &EnemyType::isEnemy);
}
SKY_REGISTER(EnemyType)

}  // namespace sky
