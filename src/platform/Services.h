#pragma once
// The service bundle: every device service the game calls, in one struct, always complete.
// Components reach it through their engine,
//
//   ServicesOf(engine()).store().GetInt(keys::kCoinBalance);
//   if (feedback) ServicesOf(engine()).haptics().Selection();
//
// so a test swaps in doubles and a headless run gets the null services. The engine keeps the
// bundle as its opaque context (engine/core/EngineContext.h): the engine layer never sees a
// service. An engine that was given no bundle gets one on first use, holding the null
// implementation of every service (platform/NullServices.h) and a MemoryStore.
//
// The bundle does not own the services it is given: the app or the test fixture does, and
// they must outlive the engine's use of them. It owns its null implementations.
//
// It also carries the game's text table, for the services' own overlays (advert, game-services
// screens, replay list, rate prompt): the services are made before the content is read, so
// the app hands the table over once it has it; until then a caption reads as its id.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/EngineContext.h"
#include "platform/GameServiceIds.h"

namespace cs {

class Engine;
class Log;
class IStore;
class IHaptics;
class IRecorder;
class IRewardedAds;
class IGameServices;
class INetwork;
class IPlatformQuery;
class IRatePrompt;
class IUiMotionPackage;
class TextTable;
struct NullServices;

class Services final : public EngineContext {
public:
  explicit Services(Engine& engine);
  ~Services() override;
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  IStore& store() const { return *store_; }                   // the saved store
  IHaptics& haptics() const { return *haptics_; }             // haptic pulses
  IRecorder& recorder() const { return *recorder_; }          // gameplay recording
  IRewardedAds& adverts() const { return *adverts_; }         // rewarded adverts
  IGameServices& gameServices() const { return *gameServices_; } // sign-in, achievements, boards
  INetwork& network() const { return *network_; }             // network reachability
  IPlatformQuery& platform() const { return *platform_; }     // which platform this is
  IRatePrompt& ratePrompt() const { return *ratePrompt_; }    // the rate-this-game prompt
  IUiMotionPackage& uiMotion() const { return *uiMotion_; }   // UI open/close motions
  const GameServiceIds& gameServiceIds() const { return ids_; } // the account's identifiers
  const TextTable& texts() const { return *texts_; }          // the captions, by text id
  // The caption `id` in the language the store holds (english when none); `log` takes the
  // line for an id the table lacks.
  std::string Caption(std::string_view id, Log* log = nullptr) const;

  void SetStore(IStore& s) { store_ = &s; }
  void SetHaptics(IHaptics& h) { haptics_ = &h; }
  void SetRecorder(IRecorder& r) { recorder_ = &r; }
  void SetAdverts(IRewardedAds& a) { adverts_ = &a; }
  void SetGameServices(IGameServices& g) { gameServices_ = &g; }
  void SetNetwork(INetwork& n) { network_ = &n; }
  void SetPlatform(IPlatformQuery& p) { platform_ = &p; }
  void SetRatePrompt(IRatePrompt& r) { ratePrompt_ = &r; }
  void SetUiMotion(IUiMotionPackage& m) { uiMotion_ = &m; }
  void SetGameServiceIds(const GameServiceIds& ids) { ids_ = ids; }
  void SetTexts(std::shared_ptr<const TextTable> texts); // null: an empty table

private:
  std::unique_ptr<NullServices> nulls_; // what every slot holds until it is given a service
  IStore* store_;
  IHaptics* haptics_;
  IRecorder* recorder_;
  IRewardedAds* adverts_;
  IGameServices* gameServices_;
  INetwork* network_;
  IPlatformQuery* platform_;
  IRatePrompt* ratePrompt_;
  IUiMotionPackage* uiMotion_;
  GameServiceIds ids_;
  std::shared_ptr<const TextTable> texts_;
};

// The engine's bundle, created with the null services on first use.
Services& ServicesOf(Engine& engine);

} // namespace cs
