#pragma once
// The content check behind `countersteer --check-content` and the every-data-file test.
//
// Components find their partners when they start and do not test that they are there (a
// scene is expected to hold them), so a scene that lacks one fails only when it is played.
// This check meets the content as the components will:
//   - every data file under data/ is read by its folder's loader (a file no loader claims
//     is a problem too);
//   - every registered scene is built headless and run for one frame; a warning or error
//     logged meanwhile is a problem, and so is anything the components look up that is not
//     there: the car tagged "Player" on layer 8 (the finish reacts to it), "BrakeBTN",
//     "DrivingLine" and "LineNode", ground under the car's rays on layers 12 and 13,
//     obstacles on 14 and 15, triggers outside the ray mask, one EventManager and one
//     MenuManager at most, the menu's six panels under their names, every event the
//     picker lists and the menu's tutorial registered as scenes;
//   - the car files of indexes 0 to 15 are there and read;
//   - every achievement the components report is configured.
// Each problem is one line: "<file or scene>: <what>".
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace cs {

class GameServiceIds;

// The problems of one data file (read with the loader of its folder under dataDir).
std::vector<std::string> CheckDataFile(const std::string& dataDir, const std::string& file);
// Every *.json under dataDir, in name order; `files` (if given) takes how many were read.
std::vector<std::string> CheckDataFiles(const std::string& dataDir, int* files = nullptr);
// Loads the registered scene `scene`, runs one frame and checks what its components look up.
std::vector<std::string> CheckScene(Engine& engine, const std::string& scene);
// The car indexes the garage and its collector achievement count (0 to 15): each has its
// file, and none is refused (a refused or missing file shifts or ends the car list).
std::vector<std::string> CheckCarIndexes(const std::string& dataDir);
// Every achievement the components report is configured in data/services/game_services.json:
// each achievement constant has its value there and its title in the text table, and a menu
// started on a save that has earned everything (signed in) reports no identifier the file
// does not configure.
std::vector<std::string> CheckAchievements(Engine& engine);
// The achievement identifiers the menu reports, in order, when it starts on a save that has
// earned everything with a signed-in player, and the record check (that nothing calls yet)
// runs; `ids` are the identifiers the game is given.
std::vector<std::string> AchievementsReportedByTheMenu(const std::string& dataDir, const GameServiceIds& ids);
// All of it: every data file under engine.dataDir, every scene RegisterScenes registers,
// the car indexes and the achievements.
std::vector<std::string> CheckContent(Engine& engine);

} // namespace cs
