/*
 * Starts the analytics service when the object wakes, unless it already runs; the search for
 * another instance comes first, so a duplicate leaves without touching the service.
 */
#include "services/GameAnalytics.h"

#include "platform/analytics.h"
#include "services/Analytics.h"

namespace sky {

void GameAnalytics::reflect(Reflector<GameAnalytics>&) {}
SKY_REGISTER(GameAnalytics)

void GameAnalytics::awake() {
  for (GameAnalytics* other : World::current().findObjectsOfType<GameAnalytics>(true))
    if (other != this) {
      World::current().destroy(&gameObject());
      return;
    }
  if (!AnalyticsService::initialized()) Analytics::initialize(true);
}

}  // namespace sky
