/*
 * Translates period classes into millisecond periods for the picture and motion pollers' setters.
 */
#include "servicelink/motion_poll_period.h"

namespace orvane {

int32_t PeriodOfClass(int periodClass, int32_t current) {
  switch (periodClass) {
    case 0:
      return 3000;
    case 1:
      return 1000;
    case 2:
      return 200;
    // An unknown class, such as 5 or -1, returns the caller's current period, so it changes
    // nothing.
    default:
      return current;
  }
}

}  // namespace orvane
