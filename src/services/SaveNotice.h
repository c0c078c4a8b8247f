#pragma once
// Tells the player on screen what becomes of their progress, in a small caption at the bottom
// of the screen over every scene (on the services' persistent UI host):
//   - this session will not be kept (the save is read-only, or none could be used): for the
//     first seconds after start;
//   - progress cannot be saved right now (the disk is full): for as long as that lasts;
//   - progress is saved again: for a few seconds after it works again.
// The captions are text ids of the table, in the stored language.
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/Ref.h"

namespace cs {

template <class Owner>
class TickPump;

class Engine;
class GameObject;
class SqliteStore;
class Text;
class TextTable;

class SaveNotice {
public:
  struct Settings {
    float startSeconds = 8;   // real seconds the not-kept notice shows after start
    float againSeconds = 4;   // real seconds the saved-again notice shows
    int sortingOrder = 31000; // above the game's canvases, below a showing advert
  };
  // The strip and its one line of text, in canvas units (1920 x 1080).
  static constexpr glm::vec2 kStripSize{1840, 56};
  static constexpr glm::vec2 kTextSize{1800, 52};

  SaveNotice(Engine& engine, const SqliteStore& store, std::shared_ptr<const TextTable> texts)
      : SaveNotice(engine, store, std::move(texts), Settings{}) {}
  SaveNotice(Engine& engine, const SqliteStore& store, std::shared_ptr<const TextTable> texts, Settings settings);
  ~SaveNotice();
  SaveNotice(const SaveNotice&) = delete;
  SaveNotice& operator=(const SaveNotice&) = delete;

  // The text id of the caption on screen ("" when none), and the overlay's root (null then).
  const std::string& shownId() const { return shownId_; }
  GameObject* Overlay() const { return overlay_.get(); }

private:
  template <class> friend class TickPump;
  void Tick(); // once a frame: follows the store's state
  void Show(const std::string& id);
  void Hide();

  Engine& engine_;
  const SqliteStore& store_;
  std::shared_ptr<const TextTable> texts_;
  Settings settings_;
  double startedAt_ = 0;  // unscaled time at construction
  double againUntil_ = 0; // unscaled time the saved-again notice goes
  int recoveriesSeen_ = 0;
  std::string shownId_;
  Ref<GameObject> host_;
  Ref<GameObject> overlay_;
  Ref<Text> caption_;
};

} // namespace cs
