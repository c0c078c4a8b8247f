#pragma once
// Network reachability, as the platform reports it.
namespace cs {

enum class NetworkReachability { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };

class INetwork {
public:
  virtual ~INetwork() = default;
  virtual NetworkReachability Reachability() const = 0;
};

} // namespace cs
