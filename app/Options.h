#pragma once
// The game's command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cs {

struct Options {
  bool help = false;
  bool headless = false;
  bool bot = false;
  bool fullscreen = false;
  bool vsync = true;
  std::string store;          // save file; empty: the default under the user's data folder
  std::string data;           // --data: the game's data folder; empty: found from the executable
  uint64_t seed = 1;
  bool seedGiven = false;
  std::string scene;          // scene to start in
  std::string event;          // event to play with the bot (--headless --bot --event)
  int runs = 1;
  bool career = false;        // --headless --bot --career: a first-time player's career through the menu
  int events = 0;             // with --career: events to play; 0 until every open event has a medal
  float seconds = 60;
  std::string screenshot;     // PNG to write after `frames` frames
  int frames = 120;
  int width = 1280, height = 720;
  bool sizeGiven = false;
  int benchFrames = 0;
  std::string botProfile = "default"; // --bot-profile: how the bot plays (--headless --bot --event)
  int car = -1;               // --car: the car to drive (written as the saved selectedCar); -1: as saved
  std::string gallery;        // --gallery: folder for the pictures of every car and track
  bool checkContent = false;  // --check-content: check the data and the scenes, then exit
  bool timings = false;       // print the phases of start-up
  int renderScale = 0;        // percent (50..100) the 3-D scene is drawn at; 0: the stored setting
  std::string language;       // stored as "language" before the first scene; empty: as stored
  bool record = false;        // --record: a --headless run writes replays too (a window always does)
  bool replay = false;        // --replay: open the newest saved replay over the first scene
  std::vector<std::string> press; // --press: buttons to tap in order once the scene is loaded
};

// Parses argv; on a bad option returns nullopt and fills error with a message.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);
const char* UsageText();
// The scene asked for on the command line: --scene, else --event (an event is its scene);
// empty when neither is given.
std::string RequestedScene(const Options& o);

} // namespace cs
