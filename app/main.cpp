// Countersteer: the game executable. Parses the command line, builds the services, registers
// the scenes and runs them in a window, offscreen for a screenshot or a benchmark, or
// headless with the bot.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DataFolder.h"
#include "Gallery.h"
#include "Options.h"
#include "content/bots/BotDriver.h"
#include "content/ContentCheck.h"
#include "content/ContentLibrary.h"
#include "content/ContentPrefetch.h"
#include "content/RecordedCar.h"
#include "content/bots/BotPilot.h"
#include "content/bots/BotProfiles.h"
#include "content/bots/CareerRun.h"
#include "content/bots/EventRun.h"
#include "content/bots/HeadlessRun.h"
#include "content/bots/TapScript.h"
#include "content/Scenes.h"
#include "content/screens/ReplayScreen.h"
#include "engine/core/Engine.h"
#include "engine/render/DesktopRuntime.h"
#include "engine/render/WindowIcon.h"
#include "driving/VirtualButton.h"
#include "driving/VirtualWheel.h"
#include "platform/GameServiceIds.h"
#include "platform/NullServices.h"
#include "platform/SceneNames.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"
#include "platform/TextTable.h"
#include "services/GamepadHaptics.h"
#include "services/HouseAdverts.h"
#include "services/LocalGameServices.h"
#include "services/NetworkReachability.h"
#include "services/RatePrompt.h"
#include "services/ReplayPlayer.h"
#include "services/ReplayRecorder.h"
#include "services/SaveFolderLock.h"
#include "services/SaveNotice.h"
#include "services/SqliteStore.h"
#include "services/UiMotionPackage.h"
#include "platform/StoreKeys.h"

using namespace cs;

namespace {

// The phases of start-up, for --timings: each mark closes the phase since the previous one.
class StartupClock {
public:
  using Clock = std::chrono::steady_clock;
  // `already`: milliseconds of this stretch already listed by Add.
  void Mark(const std::string& phase, double already = 0) {
    auto now = Clock::now();
    phases_.push_back({phase, std::max(0.0, Ms(last_, now) - already)});
    last_ = now;
    rss_.push_back({phase, ResidentMb()});
  }
  // Resident memory after each phase, for the same line.
  std::string MemoryLine() const {
    std::string s = "memory:";
    char buf[96];
    for (const auto& [name, mb] : rss_) {
      std::snprintf(buf, sizeof buf, " %s=%.1fMB", name.c_str(), mb);
      s += buf;
    }
    std::snprintf(buf, sizeof buf, " peak=%.1fMB", PeakResidentMb());
    return s + buf;
  }
  static double ResidentMb() { return StatusMb("VmRSS: %lf kB"); }
  // The most the process has held resident so far (what a player's machine must have).
  static double PeakResidentMb() { return StatusMb("VmHWM: %lf kB"); }
  static double StatusMb(const char* format) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, format, &kb) == 1) break;
    std::fclose(f);
    return kb / 1024.0;
  }
  void Add(const std::string& phase, double ms) { phases_.push_back({phase, ms}); }
  std::string Line() const {
    std::string s = "timings:";
    char buf[96];
    for (const auto& [name, ms] : phases_) {
      std::snprintf(buf, sizeof buf, " %s=%.1fms", name.c_str(), ms);
      s += buf;
    }
    std::snprintf(buf, sizeof buf, " total=%.1fms", Ms(start_, Clock::now()));
    return s + buf;
  }

private:
  static double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  }
  Clock::time_point start_ = Clock::now(), last_ = start_;
  std::vector<std::pair<std::string, double>> phases_;
  std::vector<std::pair<std::string, double>> rss_;
};

// The scene the play command opens: the main menu, as a player expects. The bot in a window
// plays an event (it drives; it does not find its way through the menu).
constexpr const char* kStartScene = scenes::kMainMenu;
constexpr const char* kBotStartScene = "TheOval_Event_1";

// Every service the components reach through the engine's service bundle; owned here.
struct AppServices {
  std::unique_ptr<SaveFolderLock> saveLock; // held for the whole run
  std::unique_ptr<SqliteStore> store;
  std::unique_ptr<SaveNotice> saveNotice; // goes before the store it watches
  std::unique_ptr<GamepadHaptics> haptics;
  std::unique_ptr<ReplayRecorder> recorder;
  std::unique_ptr<HouseAdverts> ads;
  std::unique_ptr<LocalGameServices> gameServices;
  std::unique_ptr<NetworkReachabilityProbe> network;
  std::unique_ptr<RatePrompt> ratePrompt;
  UiMotionPackage uiMotion;
  std::shared_ptr<const TextTable> texts; // read once: the scenes share it
  NullPlatformQuery platform; // the desktop build: no mobile platform, not the editor

  void Install(Engine& e, const Options& o, const std::shared_ptr<ContentPrefetch>& prefetch) {
    std::string storePath = o.store.empty() ? SqliteStore::DefaultPath() : o.store;
    // A second game on the same save plays on it without writing anything there.
    bool inUse = false;
    if (!storePath.empty()) {
      saveLock = std::make_unique<SaveFolderLock>(storePath);
      inUse = saveLock->InUseElsewhere();
      if (saveLock->state() == SaveFolderLock::State::Unavailable)
        e.log.Warning("[store] cannot lock " + saveLock->path() + " (" + saveLock->problem() +
                      "); another game on this save would not be noticed");
    }
    SqliteStore::Settings storeSettings;
    storeSettings.inUseElsewhere = inUse;
    store = std::make_unique<SqliteStore>(storePath, e.log, storeSettings);
    // One text table for the services' own captions (the save notice, the overlays).
    ContentLibrary library(e.dataDir);
    library.UsePrefetch(prefetch);
    texts = library.Texts(e.log);
    saveNotice = std::make_unique<SaveNotice>(e, *store, texts);
    // An explicit save file keeps its companions (profile, replays) beside it, so a test or a
    // second profile never touches the player's own.
    std::filesystem::path dir = o.store.empty() ? std::filesystem::path() : std::filesystem::path(storePath).parent_path();
    std::string profile = o.store.empty() ? LocalGameServices::DefaultPath() : (dir / "game_services.db").string();
    std::filesystem::path replays = o.store.empty() ? ReplayRecorder::DefaultFolder() : dir / "replays";
    haptics = std::make_unique<GamepadHaptics>();
    // Headless runs (tests, balance sweeps) write no replays unless asked: the null recorder
    // is not supported, so the runs neither record nor offer a replay or a ghost.
    if (inUse && (!o.headless || o.record))
      e.log.Warning("[replay] another Countersteer uses this save's replays; this window records none");
    else if (!o.headless || o.record) {
      recorder = std::make_unique<ReplayRecorder>(e, replays);
      recorder->SetPlayerScreen([&e, texts = texts](ReplayPlayer& player) {
        BuildReplayScreen(e, player, *texts);
      });
      // The replayed car is the one the run was driven with; the cars are read when a
      // replay first opens.
      recorder->SetCarModel([cars = std::shared_ptr<ContentLibrary>()](Engine& en, Transform& parent,
                                                                     const ReplayRecorder::Replay& replay) mutable {
        if (!cars) {
          cars = std::make_shared<ContentLibrary>(en.dataDir);
          cars->LoadCars(en.log);
        }
        return BuildRecordedCar(en, *cars, parent, replay);
      });
    }
    ads = std::make_unique<HouseAdverts>(e);
    gameServices = std::make_unique<LocalGameServices>(e, profile);
    if (inUse) gameServices->SetInUseElsewhere();
    network = std::make_unique<NetworkReachabilityProbe>(&e.log);
    ratePrompt = std::make_unique<RatePrompt>(e, *store);
    GameServiceIds ids;
    ids.Load(GameServiceIds::DefaultPath(e.dataDir), e.log);
    std::vector<std::string> achievements;
    for (const ServiceId* id : ids.Achievements()) achievements.push_back(id->value());
    gameServices->SetCatalogue(achievements, {ids.leaderBoardID.value(), ids.leaderBoardLevelID.value()});
    // The screens show each identifier by its title in the player's language.
    std::map<std::string, std::string, std::less<>> titles;
    for (const ServiceId* id : ids.All()) titles[id->value()] = GameServiceIds::TitleTextId(id->name());
    gameServices->SetTitles(std::move(titles));
    // Replays carry the player's controls too, read from the scene's wheel and brake.
    // Each is found once and kept while it lives and stays active (a scene load destroys it,
    // and the checked handle then reads null), not searched for at every sample.
    if (recorder) recorder->SetControlProbes(
        {[&e, wheel = Ref<VirtualWheel>()]() mutable -> std::optional<float> {
           if (!wheel || !wheel->isActiveAndEnabled()) wheel = e.FindObjectOfType<VirtualWheel>();
           if (wheel) return wheel->Rotation();
           return std::nullopt;
         },
         [&e, brake = Ref<VirtualButton>()]() mutable -> std::optional<bool> {
           if (!brake || !brake->gameObject().activeInHierarchy() || brake->gameObject().name != "BrakeBTN") {
             brake = nullptr;
             if (GameObject* b = e.Find("BrakeBTN")) brake = b->GetComponent<VirtualButton>();
           }
           if (brake) return brake->isPressed;
           return std::nullopt;
         }});
    Services& s = ServicesOf(e);
    s.SetStore(*store);
    s.SetHaptics(*haptics);
    if (recorder) s.SetRecorder(*recorder);
    s.SetAdverts(*ads);
    s.SetGameServices(*gameServices);
    s.SetNetwork(*network);
    s.SetPlatform(platform);
    s.SetRatePrompt(*ratePrompt);
    s.SetUiMotion(uiMotion);
    s.SetGameServiceIds(ids);
    s.SetTexts(texts);
    // As the options screen would store it, so every screen reads it the same way.
    if (!o.language.empty()) store->SetString(keys::kLanguage, o.language);
    e.onEndOfFrame = [s = store.get()] { s->Flush(); };
  }
};

int RunHeadless(Engine& e, const Options& o) {
  if (o.bot && o.career) {
    CareerResult r = RunCareer(e, {o.events, o.seed});
    for (const CareerEvent& ev : r.events) std::printf("%s\n", FormatCareerEventLine(ev).c_str());
    std::printf("%s\n", FormatCareerLine(r).c_str());
    if (!r.ok) std::fprintf(stderr, "countersteer: the career stopped: %s\n", r.error.c_str());
    return r.ok ? 0 : 1;
  }
  if (o.bot && !o.event.empty()) {
    // The road of a run begins in the menu, which creates the music player and the events'
    // best-medal entries; then the event is begun from there.
    if (e.HasScene(scenes::kMainMenu)) {
      e.LoadSceneNow(scenes::kMainMenu);
      e.RunSeconds(0.2f);
    }
    std::optional<BotProfile> profile = ParseBotProfile(o.botProfile);
    if (!profile) {
      std::fprintf(stderr, "countersteer: unknown bot profile '%s' (default, sharp, still, cutter)\n", o.botProfile.c_str());
      return 2;
    }
    auto results = RunBotEvent(e, o.event, o.runs, o.seed, [p = *profile](BotDriver& bot) { ApplyBotProfile(bot, p); });
    bool ok = !results.empty();
    for (const auto& r : results) {
      std::printf("%s\n", FormatEventLine(r).c_str());
      ok = ok && r.ok;
    }
    return ok ? 0 : 1;
  }
  std::string scene = RequestedScene(o);
  if (scene.empty()) scene = o.bot ? scenes::kTestGround : kStartScene;
  if (o.bot) {
    DriveStats s = RunBotDrive(e, scene, o.seconds, o.seed);
    if (!s.ok) {
      std::fprintf(stderr, "countersteer: %s\n", s.error.c_str());
      return 1;
    }
    std::printf("%s\n", FormatDriveLine(s).c_str());
    return 0;
  }
  // No bot: a short demo of the scene at a fixed frame step, then a summary.
  if (!e.HasScene(scene)) {
    std::fprintf(stderr, "countersteer: no scene named '%s'\n", scene.c_str());
    return 1;
  }
  e.LoadSceneNow(scene);
  int frames = int(o.seconds * 60);
  e.RunFrames(frames);
  std::printf("scene=%s frames=%d gameSeconds=%.2f objects=%zu\n", scene.c_str(), frames, e.time.time(),
              e.objectCount());
  return 0;
}

} // namespace

// Every data file and every scene, headless, with the null services (the player's save is
// not touched): one line per problem on stdout, a summary on stderr.
int CheckContentCommand(const Options& o, const std::string& dataDir) {
  Engine engine(o.seed);
  engine.dataDir = dataDir;
  engine.log.echo = false;
  std::vector<std::string> problems = CheckContent(engine);
  for (const std::string& p : problems) std::printf("%s\n", p.c_str());
  std::fprintf(stderr, "countersteer: content of %s: %zu scenes, %zu problems\n", engine.dataDir.c_str(),
               engine.scenes().size(), problems.size());
  return problems.empty() ? 0 : 1;
}

int main(int argc, char** argv) {
  StartupClock clock;
  std::string error;
  auto parsed = ParseOptions(argc, argv, error);
  if (!parsed) {
    std::fprintf(stderr, "countersteer: %s\n", error.c_str());
    return 2;
  }
  Options o = *parsed;
  if (o.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  // Every engine below reads the data from here, never from a path compiled in.
  std::string dataError;
  std::optional<std::filesystem::path> dataDir = FindDataFolder(o.data, ExecutableDir(argc > 0 ? argv[0] : nullptr), dataError);
  if (!dataDir) {
    std::fprintf(stderr, "countersteer: %s\n", dataError.c_str());
    return o.data.empty() ? 1 : 2;
  }
  if (o.checkContent) return CheckContentCommand(o, dataDir->string());

  if (!o.press.empty() && (o.headless || !o.gallery.empty())) {
    std::fprintf(stderr, "countersteer: --press taps a shown scene's buttons: use it in a window or with --screenshot\n");
    return 2;
  }
  if (!o.gallery.empty() && o.headless) {
    std::fprintf(stderr, "countersteer: --gallery renders pictures and cannot run --headless\n");
    return 2;
  }
  if (o.car >= 0) {
    // The car list is the data folder's car files counted from car_0.json; a number past it
    // would be stored as the selected car and read back as car 0 by every screen.
    int cars = 0;
    std::error_code ec;
    while (std::filesystem::exists(*dataDir / "cars" / ("car_" + std::to_string(cars) + ".json"), ec)) ++cars;
    if (o.car >= cars) {
      std::fprintf(stderr, "countersteer: --car %d: there is no such car (the game has %d, 0 to %d)\n", o.car, cars,
                   cars - 1);
      return 2;
    }
  }
  bool offscreenWanted = !o.headless && (!o.screenshot.empty() || o.benchFrames > 0 || !o.gallery.empty());
  if (!o.headless) {
    DisplayStatus d = CheckDisplay(offscreenWanted);
    if (d == DisplayStatus::NoDisplay) {
      std::fprintf(stderr, "%s\n", NoDisplayMessage());
      return 2;
    }
    offscreenWanted = d == DisplayStatus::Offscreen;
  }

  // Clips are read at once and rendered only when first heard on a device (never headless),
  // from the disk cache when it holds them.
  ClipLoadOptions clips;
  clips.deferred = true;
  clips.cacheDir = DefaultClipCacheFolder();
  // The texts, the cars and the sound recipes are read on threads of their own while the
  // save and the services open.
  auto prefetch = std::make_shared<ContentPrefetch>(dataDir->string(), clips);

  Engine engine(o.seed);
  engine.dataDir = dataDir->string();
  engine.log.echo = !o.headless; // headless runs print only their result lines
  if (o.sizeGiven) {
    engine.screen.width = o.width;
    engine.screen.height = o.height;
  }
  AppServices services;
  services.Install(engine, o, prefetch);
  if (o.car >= 0) services.store->SetInt(keys::kSelectedCar, o.car);
  // The render scale: the command line sets the stored setting; a stored value out of its
  // range is reported and left unused.
  if (o.renderScale > 0) services.store->SetInt(keys::kRenderScale, o.renderScale);
  if (services.store->HasKey(keys::kRenderScale)) {
    const int percent = services.store->GetInt(keys::kRenderScale, 100);
    if (percent >= 50 && percent <= 100)
      engine.screen.renderScale = float(percent) / 100.0f;
    else
      engine.log.Warning("[settings] renderScale " + std::to_string(percent) + " is outside 50..100; drawing at 100");
  }
  clock.Mark("services");
  // A headless run of one event reads that event's file and track only.
  const bool oneEvent = o.headless && o.bot && !o.career && !o.event.empty();
  if (!RegisterScenes(engine, clips, services.texts, oneEvent ? std::string_view(o.event) : std::string_view(),
                      prefetch)) {
    for (const auto& l : engine.log.Lines())
      if (l.level != LogLevel::Info) std::fprintf(stderr, "%s\n", l.text.c_str());
    std::fprintf(stderr, "countersteer: the game's data could not be loaded (see above)\n");
    return 1;
  }
  clock.Mark("content");

  if (o.headless) {
    // A headless run has no player to open: say so rather than drop the option in silence.
    if (o.replay) std::fprintf(stderr, "countersteer: --replay opens the replay player in a window; a headless run ignores it\n");
    int rc = RunHeadless(engine, o);
    clock.Mark("run");
    for (const auto& l : engine.log.Lines())
      if (l.level == LogLevel::Error) std::fprintf(stderr, "%s\n", l.text.c_str());
    if (o.timings) std::printf("%s\n%s\n", clock.Line().c_str(), clock.MemoryLine().c_str());
    return rc;
  }

  DesktopRuntime runtime(engine);
  RuntimeOptions ro;
  ro.width = o.width;
  ro.height = o.height;
  ro.fullscreen = o.fullscreen;
  ro.vsync = o.vsync;
  ro.offscreen = offscreenWanted;
  ro.audio = o.screenshot.empty() && o.benchFrames == 0 && o.gallery.empty();
  if (!offscreenWanted) ro.iconFile = WindowIconFile(engine.dataDir); // no one sees an offscreen window
  if (!runtime.Open(ro)) {
    std::fprintf(stderr, "countersteer: %s\n", runtime.error().c_str());
    return runtime.displayUnreachable() ? 2 : 1; // as for no display at all
  }
  // Open's own steps replace one "window" phase.
  double opened = 0;
  for (const auto& [name, ms] : runtime.openPhases()) {
    clock.Add(name, ms);
    opened += ms;
  }
  clock.Mark("window-rest", opened);
  if (o.timings)
    runtime.onFirstFrame = [&clock, &runtime] {
      clock.Mark("first-frame");
      std::printf("%s %s\n%s\n", clock.Line().c_str(), runtime.ShaderWarmupSummary().c_str(), clock.MemoryLine().c_str());
      std::fflush(stdout);
    };
  services.haptics = std::make_unique<GamepadHaptics>(
      [&runtime](float lo, float hi, int ms) { return runtime.Rumble(lo, hi, ms); });
  ServicesOf(engine).SetHaptics(*services.haptics);

  if (!o.gallery.empty()) return RunGallery(engine, runtime, o.gallery);

  std::string scene = RequestedScene(o);
  // A replay plays on the track it was driven on, unless a scene is asked for.
  if (scene.empty() && o.replay && services.recorder) {
    const std::string event = services.recorder->LastRecordingEvent();
    if (engine.HasScene(event)) scene = event;
    else if (!event.empty()) engine.log.Warning("[replay] the replay's event " + ShownText(event, 64) + " has no scene here");
  }
  if (scene.empty()) scene = o.bot ? kBotStartScene : kStartScene;
  if (!engine.HasScene(scene)) {
    std::fprintf(stderr, "countersteer: no scene named '%s'\n", scene.c_str());
    return 1;
  }
  if (o.bot) {
    // The bot plays in the window: a pilot joins every scene that loads.
    engine.SubscribeActiveSceneChanged([&engine](const SceneInfo&, const SceneInfo&) { AddBotPilot(engine); });
  }
  engine.LoadSceneNow(scene);
  clock.Mark("scene");
  if (o.replay) {
    if (services.recorder) services.recorder->PlayLastRecording();
    if (!services.recorder || !services.recorder->IsPlaying())
      std::fprintf(stderr, "countersteer: --replay: no saved replay could be opened (see the log)\n");
  }
  int frames = o.frames;
  if (!o.press.empty()) {
    AddTapScript(engine, o.press);
    frames += TapScriptFrames(o.press.size(), 1.0f / 60.0f);
  }

  if (!o.screenshot.empty()) {
    if (!runtime.RenderToPng(frames, o.screenshot)) {
      std::fprintf(stderr, "countersteer: %s\n", runtime.error().c_str());
      return 1;
    }
    std::printf("wrote %s (%dx%d, %d frames)\n", o.screenshot.c_str(), runtime.drawableWidth(),
                runtime.drawableHeight(), frames);
    return 0;
  }
  if (o.benchFrames > 0) {
    std::printf("%s", FormatBench(runtime.Bench(o.benchFrames)).c_str());
    // The peak, so that a change that makes a window heavier shows in every bench run.
    std::printf("  peak resident memory         %.1f MB\n\n", StartupClock::PeakResidentMb());
    if (o.timings) {
      clock.Mark("bench");
      std::printf("%s\n", clock.MemoryLine().c_str());
    }
    return 0;
  }
  runtime.Run();
  return 0;
}
