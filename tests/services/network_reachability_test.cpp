// Reachability from the machine's interfaces: one of the answers, never a mobile network on
// a desktop, and the same answer when asked twice in a row.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "services/NetworkReachability.h"

using namespace cs;

TEST(NetworkReachabilityProbe, AnswersFromTheInterfacesWithoutAMobileNetwork) {
  Log log;
  NetworkReachabilityProbe probe(&log);
  NetworkReachability first = probe.Reachability();
  EXPECT_TRUE(first == NetworkReachability::NotReachable || first == NetworkReachability::ViaLocalAreaNetwork);
  EXPECT_EQ(probe.Reachability(), first);
  EXPECT_TRUE(log.Lines().empty());
  NetworkReachabilityProbe quiet; // no log at all is fine too
  EXPECT_EQ(quiet.Reachability(), first);
}
