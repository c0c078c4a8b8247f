/*
 * Walks the system's interface list and stops at the first entry that qualifies, then frees the
 * list; a failed query has no list to free and answers not reachable.
 */
#include "services/NetworkReachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/core/Log.h"

namespace cs {

NetworkReachability NetworkReachabilityProbe::Reachability() const {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) {
    if (log_ && !reported_) log_->Warning(std::string("[network] cannot list the network interfaces: ") + std::strerror(errno) + "; answering not reachable");
    reported_ = true;
    return NetworkReachability::NotReachable;
  }
  bool reachable = false;
  for (const ifaddrs* a = list; a && !reachable; a = a->ifa_next) {
    // An interface may be listed without an address, and the family below is read through this
    // pointer.
    if (!a->ifa_addr) continue;
    const unsigned flags = a->ifa_flags;
    const int family = a->ifa_addr->sa_family;
    reachable = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK) &&
                (family == AF_INET || family == AF_INET6);
  }
  ::freeifaddrs(list);
  return reachable ? NetworkReachability::ViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

} // namespace cs
