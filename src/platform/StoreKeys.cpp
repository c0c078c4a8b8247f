/*
 * Joins numbered store keys from their parts; the number goes in as given, without a range check.
 */
#include "platform/StoreKeys.h"

namespace cs::keys {

std::string CarKey(int index, std::string_view suffix) {
  std::string key = "car_";
  key += std::to_string(index);
  key += suffix;
  return key;
}

std::string EventKey(std::string_view trackPrefix, int number) {
  std::string key(trackPrefix);
  key += std::to_string(number);
  return key;
}

} // namespace cs::keys
