/*
 * Collects content faults as lines of text, where an empty vector means that nothing was found.
 * CheckContent sets the order: it runs the data files through a table of loaders keyed by folder,
 * registers the scenes in the caller's engine, loads and inspects them one by one, then checks the
 * car numbering and the achievements. Scenes have to be registered before CheckScene can load
 * them. For one scene, a SceneCheck shares the engine and the result vector among its helpers,
 * which append to it and carry on, so one fault does not hide the next. The achievement check runs
 * the menu in a second engine with an in-memory save and a recording service.
 */
#include "content/ContentCheck.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "content/CarData.h"
#include "content/EventData.h"
#include "content/GaragePalette.h"
#include "content/Scenes.h"
#include "content/TrackLayout.h"
#include "driving/CameraShake.h"
#include "driving/CarController.h"
#include "driving/VirtualButton.h"
#include "driving/VirtualWheel.h"
#include "engine/physics/Physics.h"
#include "engine/spline/Spline.h"
#include "events/EndTrigger.h"
#include "events/EventManager.h"
#include "events/EventSelector.h"
#include "events/LeaderboardManager.h"
#include "frontend/MenuManager.h"
#include "garage/CarSelector.h"
#include "platform/GameServiceIds.h"
#include "platform/IGameServices.h"
#include "platform/MemoryStore.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"
#include "platform/Layers.h"
#include "platform/SceneNames.h"
#include "platform/TextTable.h"
#include "services/ClipSynth.h"

namespace cs {

namespace fs = std::filesystem;

namespace {

// --- data files ------------------------------------------------------------------------------

// A loader's verdict on one file: "" when it read well, else its message.
using FileLoader = std::function<std::string(const std::string& path)>;

// Wraps a loader of the form bool(path, value, error) so that loaders of different data types fit
// in one table. T must be named by the caller because it cannot be deduced; the value read is
// thrown away. A loader that returns false must also fill in its error, since an empty message
// counts as success.
template <class T, class Load> FileLoader Loader(Load load) {
  return [load](const std::string& path) {
    T value;
    std::string error;
    return load(path, value, error) ? std::string() : error;
  };
}

// The warnings and errors a loader that reports through a log wrote.
std::string Logged(const Log& log) {
  // Joins the lines with "; ", so warnings "a" and "b" come out as "a; b". A log with nothing
  // above Info gives "", which is the success verdict of a FileLoader.
  std::string out;
  for (const LogLine& l : log.Lines())
    if (l.level != LogLevel::Info) out += (out.empty() ? "" : "; ") + l.text;
  return out;
}

// The loader of every folder of data/.
const std::map<std::string, FileLoader>& Loaders() {
  // Built on the first call and kept. The keys are the folder names directly under the data
  // directory, which CheckDataFile looks up; a new data folder needs an entry here or its files
  // are reported as unread.
  static const std::map<std::string, FileLoader> loaders = {
      {"cars", Loader<CarData>(LoadCarData)},
      {"events", Loader<EventSet>(LoadEventSet)},
      {"garage", Loader<std::vector<Color>>(LoadGaragePalette)},
      {"texts",
       [](const std::string& path) {
         TextTable table;
         std::string error;
         return table.Load(path, error) ? std::string() : error;
       }},
      {"tracks", Loader<TrackLayout>(LoadTrackLayout)},
      {"sounds",
       [](const std::string& path) {
         // This loader reports through a log, so each call gets a fresh one; lines from an earlier
         // file would otherwise be counted against this one.
         Log log;
         LoadClip(path, log);
         return Logged(log);
       }},
      {"services",
       [](const std::string& path) {
         Log log;
         GameServiceIds ids;
         ids.Load(path, log);
         return Logged(log);
       }},
  };
  return loaders;
}

// --- scenes ----------------------------------------------------------------------------------

struct SceneCheck {
  // Both references belong to the caller: problems go straight into CheckScene's result vector, so
  // a SceneCheck must not outlive that call.
  Engine& e;
  std::string scene;
  std::vector<std::string>& out;

  void Problem(const std::string& what) { out.push_back(scene + ": " + what); }

  // Any object of that name, active or not (panels wait inactive for their turn).
  GameObject* AnyNamed(const std::string& name) const {
    // The object list can hold null entries, hence the test before the name is read. With
    // duplicate names the first in list order is returned.
    for (GameObject* o : e.objects())
      if (o && o->name == name) return o;
    return nullptr;
  }

  // Leaves out components on objects that are inactive themselves or through a parent. A finish
  // trigger under a switched-off parent therefore counts as absent.
  template <class T> std::vector<T*> AllOf() const {
    std::vector<T*> found;
    for (GameObject* o : e.objects())
      if (o && o->activeInHierarchy())
        for (T* c : o->GetComponents<T>()) found.push_back(c);
    return found;
  }

  // Zero passes here, because not every scene needs the component; CheckScene decides separately
  // where an EventManager is required.
  template <class T> void AtMostOne(const char* type) {
    size_t n = AllOf<T>().size();
    if (n > 1) Problem(std::to_string(n) + " objects hold a " + type + " (one per scene)");
  }

  // Found by name as the component finds it (active), holding the component it reads.
  template <class T> void Named(const char* name, const char* component) {
    // The second search, AnyNamed, only picks the message: it tells an object that exists but is
    // inactive from one that is not in the scene at all.
    GameObject* o = e.Find(name);
    if (!o) return Problem(AnyNamed(name) ? std::string("\"") + name + "\" is inactive when the car starts"
                                           : std::string("no object named \"") + name + "\"");
    // A null component name means that only the object itself matters, as for "LineNode"; T then
    // plays no part in the result.
    if (component && !o->GetComponent<T>()) Problem(std::string("\"") + name + "\" has no " + component);
  }

  // Works outwards from the car: its own tag, layer and body, then the partners it looks up, then
  // the colliders around it. Missing pieces are reported without returning, so one run lists them
  // all.
  void Car(CarController& car) {
    GameObject& root = car.gameObject();
    const std::string label = "the car \"" + root.name + "\"";
    if (root.tag != "Player") Problem(label + " is not tagged \"Player\"");
    if (root.layer != layers::kPlayerCar) Problem(label + " is on layer " + std::to_string(root.layer) + ", not 8");
    // Compares identity, not just presence, so a second tagged object that is found first is
    // caught. A car that lacks the tag gets this line as well as the one above.
    if (e.FindWithTag("Player") != &root) Problem("another object than " + label + " is found by the tag \"Player\"");
    Rigidbody* body = root.GetComponent<Rigidbody>();
    if (!body) Problem(label + " has no Rigidbody");
    // Selects by attached body, so colliders on the car's child objects are covered too. Without a
    // Rigidbody the loop reports nothing, but that lack has already been reported.
    for (Collider* c : AllOf<Collider>())
      if (body && c->attachedRigidbody() == body && c->gameObject().layer != layers::kPlayerCar)
        Problem(label + " has a collider on \"" + c->gameObject().name + "\" on layer " +
                std::to_string(c->gameObject().layer) + ", not 8 (the finish does not see it)");
    // The mask is tested one layer at a time, so a mask that has the track but not the ground
    // beside it gives exactly one line, naming the absent layer.
    for (int layer : {layers::kTrackSurface, layers::kOffTrack})
      if (!(car.myLayerMask & LayerBit(layer)))
        Problem(label + "'s suspension rays do not hit layer " + std::to_string(layer));

    Named<VirtualButton>("BrakeBTN", "VirtualButton");
    if (!e.FindObjectOfType<VirtualWheel>()) Problem("no VirtualWheel for the car to follow");
    if (!e.FindObjectOfType<CameraShake>()) Problem("no CameraShake");
    // Tutorial scenes are excused from having a driving line; all other scenes with a checked car
    // need both objects.
    if (!scenes::IsTutorial(scene)) {
      Named<Spline>("DrivingLine", "Spline");
      Named<GameObject>("LineNode", nullptr);
    }

    // What the rays land on and what the car bumps into.
    bool surface = false, offTrack = false;
    // The car's own colliders are skipped through their body, since they are neither ground nor
    // obstacle. If the car has no Rigidbody they cannot be recognised and are judged like the rest
    // of the scene.
    for (Collider* c : AllOf<Collider>()) {
      if (body && c->attachedRigidbody() == body) continue;
      const int layer = c->gameObject().layer;
      const std::string what = "collider \"" + c->gameObject().name + "\" on layer " + std::to_string(layer);
      // Triggers are judged by the ray mask alone and leave the loop here, so a trigger on layer
      // 12 does not satisfy the search for a track surface.
      if (c->isTrigger) {
        if (car.myLayerMask & LayerBit(layer)) Problem("trigger " + what + " is in the suspension rays' mask");
        continue;
      }
      surface = surface || layer == layers::kTrackSurface;
      offTrack = offTrack || layer == layers::kOffTrack;
      // Solid colliders must be on a ground or an obstacle layer. Obstacles are accepted here but
      // do not set either ground flag, so a scene with walls alone still fails both tests below.
      if (layer != layers::kTrackSurface && layer != layers::kOffTrack && !layers::IsObstacle(layer))
        Problem(what + " is neither ground (12, 13) nor an obstacle (14, 15)");
    }
    if (!surface) Problem("no track surface on layer 12");
    if (!offTrack) Problem("no ground beside the track on layer 13");
  }

  // Checks what an event needs in order to begin, finish and show its result. With several
  // managers it would be unclear which one's fields to judge, so it gives up unless there is
  // exactly one.
  void Run(EventManager& run) {
    if (AllOf<EventManager>().size() != 1) return; // reported by AtMostOne
    if (AllOf<EndTrigger>().empty()) Problem("no finish trigger (EndTrigger)");
    for (EndTrigger* t : AllOf<EndTrigger>()) {
      // One trigger among the finish object's own colliders is enough. A trigger collider on a
      // child object does not count, because only components of this object are asked for.
      bool trigger = false;
      for (Collider* c : t->gameObject().GetComponents<Collider>()) trigger = trigger || c->isTrigger;
      if (!trigger) Problem("the finish \"" + t->gameObject().name + "\" has no trigger collider");
    }
    // The fields are held as const void* because only null or not null matters, which lets
    // pointers of different types share one table.
    const std::pair<const char*, const void*> fields[] = {
        {"startPanel", run.startPanel}, {"endPanel", run.endPanel},   {"pausePanel", run.pausePanel},
        {"replayButton", run.replayButton}, {"readyText", run.readyText}, {"goText", run.goText},
        {"finishText", run.finishText},  {"coinsEarnedText", run.coinsEarnedText},
    };
    for (const auto& [field, value] : fields)
      if (!value) Problem(std::string("EventManager.") + field + " is not set");
    // The headless runner presses these, as a player would.
    for (const char* name : {"BeginBTN", "RestartBTN"})
      if (!AnyNamed(name)) Problem(std::string("no object named \"") + name + "\"");
  }

  // Every event the picker lists can be begun, and the menu's tutorial buttons load a
  // tutorial.
  void Picker(const EventSelector& picker) {
    // The name of each listed object doubles as the name of the scene to load, so renaming a list
    // object breaks the link. Null entries are skipped.
    for (const GameObject* o : picker.objects)
      if (o && !e.HasScene(o->name))
        Problem("the event picker lists \"" + o->name + "\", which is not a registered scene (BEGIN cannot load it)");
  }

  void Menu(MenuManager& menu) {
    // An empty tutorial name is accepted. The name test comes second, so an unregistered scene
    // gives one line, not two. It matters because IsTutorial also decides in CheckScene and Car
    // which rules a scene is held to.
    if (!menu.tutorialScene.empty() && !e.HasScene(menu.tutorialScene))
      Problem("the tutorial buttons load \"" + menu.tutorialScene + "\", which is not a registered scene");
    else if (!menu.tutorialScene.empty() && !scenes::IsTutorial(menu.tutorialScene))
      Problem("the tutorial buttons load \"" + menu.tutorialScene + "\", whose name does not hold \"Tutorial\"");
    const std::pair<const char*, GameObject*> panels[] = {
        {"MainPanel", menu.mainPanel},         {"GaragePanel", menu.garagePanel},
        {"EventPanel", menu.eventPanel},       {"CustomizePanel", menu.customizePanel},
        {"OptionsPanel", menu.optionsPanel},   {"ConfirmPanel", menu.confirmPanel},
    };
    // A panel must be set and also carry the expected name, so two fields swapped by mistake, such
    // as garage and event, give two lines.
    for (const auto& [name, panel] : panels) {
      if (!panel)
        Problem(std::string("MenuManager has no panel \"") + name + "\"");
      else if (panel->name != name)
        Problem(std::string("MenuManager's panel \"") + name + "\" is named \"" + panel->name + "\"");
    }
  }
};

} // namespace

// Picks the loader from the first part of the path relative to dataDir: "cars/car_3.json" gives
// "cars". The result holds at most one line.
std::vector<std::string> CheckDataFile(const std::string& dataDir, const std::string& file) {
  std::error_code ec;
  const fs::path rel = fs::relative(file, dataDir, ec);
  // A failed or empty relative path becomes an empty folder name, which has no loader; taking the
  // first part of an empty path would not be valid.
  const std::string folder = ec || rel.empty() ? std::string() : rel.begin()->string();
  const auto& loaders = Loaders();
  auto it = loaders.find(folder);
  // Exactly two parts are accepted, folder and file. "cars/old/x.json" has three and is refused
  // although "cars" has a loader, and a file directly under dataDir is refused because its own
  // name is taken as the folder.
  if (it == loaders.end() || std::distance(rel.begin(), rel.end()) != 2)
    return {file + ": no loader reads this file (data/<cars|events|garage|sounds|services|texts|tracks>/NAME.json)"};
  // The message is passed on unchanged, so a loader has to name the file itself for the line to
  // show where the fault is.
  std::string error = it->second(file);
  if (error.empty()) return {};
  return {error};
}

std::vector<std::string> CheckDataFiles(const std::string& dataDir, int* files) {
  std::vector<std::string> out;
  std::vector<fs::path> found;
  std::error_code ec;
  // The error_code forms keep a failed listing from throwing. An error in advancing ends the walk,
  // and the files found up to then are still checked below.
  for (fs::recursive_directory_iterator it(dataDir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && it->path().extension() == ".json") found.push_back(it->path());
  if (ec) out.push_back(dataDir + ": cannot be listed (" + ec.message() + ")");
  // Directory order is unspecified, so sorting keeps the report the same from one machine to
  // another.
  std::sort(found.begin(), found.end());
  for (const fs::path& f : found)
    for (std::string& p : CheckDataFile(dataDir, f.string())) out.push_back(std::move(p));
  // Counts the .json files found, including those that were refused.
  if (files) *files = int(found.size());
  return out;
}

std::vector<std::string> CheckScene(Engine& e, const std::string& scene) {
  std::vector<std::string> out;
  SceneCheck check{e, scene, out};
  if (!e.HasScene(scene)) {
    check.Problem("is not registered");
    return out;
  }
  // The engine's log still holds lines from earlier scenes. Remembering its length here means that
  // only what this load and frame add is held against this scene.
  const size_t logFrom = e.log.Lines().size();
  // The load and one frame of a sixtieth of a second must come before the checks below, which look
  // at live objects and at fields that are set by then.
  e.LoadSceneNow(scene);
  e.Frame(1.0f / 60.0f);
  for (size_t i = logFrom; i < e.log.Lines().size(); ++i)
    if (e.log.Lines()[i].level != LogLevel::Info) check.Problem("logged \"" + e.log.Lines()[i].text + "\"");

  check.AtMostOne<EventManager>("EventManager");
  check.AtMostOne<MenuManager>("MenuManager");
  bool driven = false;
  // The menu's cars (the garage's and the showcase) stand on displays; nothing drives them.
  const bool menu = scene == scenes::kMainMenu;
  for (CarController* car : check.AllOf<CarController>()) {
    if (menu) continue;
    check.Car(*car);
    driven = true;
  }
  // Event scenes are named after their events; the test ground and other free-driving
  // scenes hold an EventManager that runs no event (no panels, no finish).
  const bool eventScene = scene.find("_Event_") != std::string::npos || scenes::IsTutorial(scene);
  // Only event scenes and tutorials must have a manager, a car and a finish. Other scenes may
  // still hold a manager, which is then left alone.
  std::vector<EventManager*> runs = check.AllOf<EventManager>();
  if (eventScene && runs.empty()) check.Problem("has no EventManager");
  if (eventScene && !runs.empty()) {
    if (!driven) check.Problem("has an EventManager but no car");
    check.Run(*runs.front());
  }
  // Only the first menu is inspected; a second one has already been reported by AtMostOne.
  std::vector<MenuManager*> menus = check.AllOf<MenuManager>();
  if (!menus.empty()) check.Menu(*menus.front());
  for (EventSelector* picker : check.AllOf<EventSelector>()) check.Picker(*picker);
  return out;
}

std::vector<std::string> CheckCarIndexes(const std::string& dataDir) {
  std::vector<std::string> out;
  const std::string folder = dataDir + "/cars";
  std::error_code ec;
  // Set at the first missing number, so that only that line says no later car is read. If 5 and 7
  // are missing, the line for 5 says so and the line for 7 reports just its own file.
  bool gap = false;
  for (int i = 0; i < CarSelector::kCollectorCars; ++i) {
    const std::string file = folder + "/car_" + std::to_string(i) + ".json";
    const std::string what = "car index " + std::to_string(i);
    if (!fs::exists(file, ec)) {
      // The car list is read up to the first missing number.
      out.push_back(file + ": no such file, so no " + what + (gap ? "" : " and no car after it") +
                    " (the garage and the collector achievement count indexes 0 to " +
                    std::to_string(CarSelector::kCollectorCars - 1) + ")");
      gap = true;
      // Carries on past a gap, so one run names all the missing files and still tries to read the
      // later ones.
      continue;
    }
    CarData car;
    std::string error;
    // The loader's own message is left out of this line, which is about the shift in numbering;
    // CheckDataFiles gives the reason for the refusal.
    if (!LoadCarData(file, car, error))
      out.push_back(file + ": " + what + " is refused, so every later car moves down one place in the car list and "
                    "the saved car indexes name other cars");
  }
  return out;
}

namespace {

// A signed-in player's game services that keep every achievement reported.
class ReportedAchievements final : public IGameServices {
public:
  // In order of arrival and with repeats; CheckAchievements removes the duplicates.
  std::vector<std::string> reported;
  void SetDebugLogging(bool) override {}
  void Activate() override {}
  // Answers at once, inside the call, so no frames have to pass before the player counts as signed
  // in.
  void Authenticate(std::function<void(bool)> onDone) override {
    if (onDone) onDone(true);
  }
  bool IsAuthenticated() const override { return true; }
  void ReportScore(int64_t, std::string_view, std::function<void(bool)> onDone) override {
    if (onDone) onDone(true);
  }
  // Copies the identifier, since a string_view does not own its text. The progress value is
  // ignored, so a partial report is recorded like a full one.
  void ReportProgress(std::string_view id, double) override { reported.emplace_back(id); }
  void ShowLeaderboard(std::string_view) override {}
  void ShowAllLeaderboards() override {}
  void ShowAchievements() override {}
};

// A save in which every achievement has been earned: every event in platinum, the sixteen
// cars owned, a part of every kind bought, the records reached.
void EarnEverything(IStore& store) {
  for (std::string_view event : keys::kEventKeys) store.SetString(event, "platinum");
  // Covers the same index range as CheckCarIndexes, so raising kCollectorCars extends both.
  for (int i = 0; i < CarSelector::kCollectorCars; ++i) store.SetInt(keys::CarKey(i, keys::kPurchasedSuffix), 1);
  for (std::string_view flag : {keys::kBoughtPaint, keys::kBoughtWheels, keys::kBoughtHood, keys::kBoughtSpoiler})
    store.SetInt(flag, 1);
  store.SetInt(keys::kFirstCar, 1);
  store.SetInt(keys::kFirstMedal, 1);
  store.SetInt(keys::kHasPlayed, 1);
  store.SetInt(keys::kAlreadyAuthenticated, 1);
  store.SetInt(keys::kRecord, 10000);
}

} // namespace

std::vector<std::string> AchievementsReportedByTheMenu(const std::string& dataDir, const GameServiceIds& ids) {
  // An engine of its own, so the save and the services of the checked engine stay as they are.
  // The services come first: they outlive the engine's scene, which may use them as it goes.
  MemoryStore earned;
  ReportedAchievements reports;
  EarnEverything(earned);
  Engine probe(1);
  probe.dataDir = dataDir;
  probe.log.echo = false;
  // The save, the recorder and the identifiers must be in place before the menu loads, so that its
  // components meet them from their first frame.
  Services& services = ServicesOf(probe);
  services.SetStore(earned);
  services.SetGameServices(reports);
  services.SetGameServiceIds(ids);
  RegisterScenes(probe); // its faults are the scene check's
  if (!probe.HasScene(scenes::kMainMenu)) return {};
  probe.LoadSceneNow(scenes::kMainMenu);
  // Thirty frames come to half a second of game time, which leaves room for reports made some
  // frames after the start.
  for (int i = 0; i < 30; ++i) probe.Frame(1.0f / 60.0f);
  // Called directly, after the menu's frames, so its reports follow the menu's own in the same
  // list.
  LeaderboardManager::CheckAchievementUnlock(probe);
  return reports.reported;
}

// Compares in both directions: each achievement constant must have an identifier and a title, and
// each identifier the menu really reports must belong to a constant.
std::vector<std::string> CheckAchievements(Engine& e) {
  std::vector<std::string> out;
  const std::string file = GameServiceIds::DefaultPath(e.dataDir);
  GameServiceIds ids;
  Log quiet; // the file's own faults are the data check's
  ids.Load(file, quiet);

  // Every achievement a component reports goes through one of these constants.
  std::vector<const ServiceId*> reportedByTheGame = ids.Achievements();
  // The list holds pointers into ids, so ids must stay alive and in place for as long as the list
  // is used.
  for (const ServiceId* id : {&ids.achievement_record_100, &ids.achievement_record_500, &ids.achievement_record_10000})
    reportedByTheGame.push_back(id);
  // Two sets, because an achievement is reported under its identifier when configured and under
  // its bare name when not. Both forms have to be recognised further down.
  std::set<std::string> configured, unconfiguredNames;
  for (const ServiceId* id : reportedByTheGame)
    if (id->configured()) configured.insert(id->value());
  for (const ServiceId* id : reportedByTheGame)
    if (!id->configured()) {
      unconfiguredNames.insert(std::string(id->name()));
      out.push_back(file + ": the achievement \"" + std::string(id->name()) +
                    "\" that the game reports is not configured (it would be reported under its bare name)");
    }

  // The game-services screens name each achievement by its title in the player's language.
  TextTable texts;
  std::string error;
  // If the text folder cannot be loaded, the title checks are skipped, which avoids one misleading
  // line per achievement.
  if (texts.LoadFolder(e.dataDir + "/texts", error))
    for (const ServiceId* id : reportedByTheGame)
      if (const std::string title = GameServiceIds::TitleTextId(id->name()); !texts.Has(title))
        out.push_back(e.dataDir + "/texts: the achievement \"" + std::string(id->name()) + "\" has no title (text id \"" +
                      title + "\"); the achievements screen would show its identifier");

  // What the components report in practice.
  if (!e.HasScene(scenes::kMainMenu)) return out;
  const std::vector<std::string> reported = AchievementsReportedByTheMenu(e.dataDir, ids);
  // An empty list would pass the loop below without a word, so it is made a problem of its own.
  if (reported.empty())
    out.push_back(std::string(scenes::kMainMenu) + ": with every achievement earned, the menu reported none");
  std::set<std::string> seen;
  for (const std::string& id : reported) {
    // The order of the tests matters: an identifier enters seen only if it is neither configured
    // nor already listed as unconfigured. A menu that reports A, X, X with only A configured gives
    // a single line for X.
    if (configured.count(id) || unconfiguredNames.count(id) || !seen.insert(id).second) continue;
    out.push_back(std::string(scenes::kMainMenu) + ": reports the achievement \"" + id + "\", which " + file +
                  " does not configure");
  }
  return out;
}

std::vector<std::string> CheckContent(Engine& e) {
  std::vector<std::string> out = CheckDataFiles(e.dataDir);
  const size_t logFrom = e.log.Lines().size();
  // Fills the engine's scene list that is read below. A failure is noted and the remaining checks
  // still run on whatever was registered.
  if (!RegisterScenes(e)) out.push_back(e.dataDir + ": the scenes cannot be registered (no car could be read)");
  // Registration reads the files again; their faults are reported above already.
  (void)logFrom;
  // A copy, so it can be sorted without touching the engine's own list and stays unchanged while
  // CheckScene loads scenes. Build order makes the report follow the game's own scene numbering.
  std::vector<SceneInfo> scenes = e.scenes();
  std::sort(scenes.begin(), scenes.end(), [](const SceneInfo& a, const SceneInfo& b) { return a.buildIndex < b.buildIndex; });
  // The scenes are loaded one after another into the caller's engine, replacing what it had
  // loaded, so the engine should not be in use for play.
  for (const SceneInfo& s : scenes)
    for (std::string& p : CheckScene(e, s.name)) out.push_back(std::move(p));
  for (std::string& p : CheckCarIndexes(e.dataDir)) out.push_back(std::move(p));
  for (std::string& p : CheckAchievements(e)) out.push_back(std::move(p));
  return out;
}

} // namespace cs
