#pragma once
// Network reachability answered from the machine's own interfaces: a non-loopback interface
// that is up and running and holds an IPv4 or IPv6 address counts as a local area network;
// anything else is not reachable. A desktop has no mobile data network to report.
//
// (The class is not named NetworkReachability: that is the name of the answer it gives.)
#include "platform/INetwork.h"

namespace cs {

class Log;

class NetworkReachabilityProbe final : public INetwork {
public:
  // Failures of the interface query are reported to log once; without a log they are only
  // answered as not reachable.
  explicit NetworkReachabilityProbe(Log* log = nullptr) : log_(log) {}

  // Asks the system each time: the menu asks a few times per start, and cables come and go.
  NetworkReachability Reachability() const override;

private:
  Log* log_ = nullptr;
  mutable bool reported_ = false;
};

} // namespace cs
