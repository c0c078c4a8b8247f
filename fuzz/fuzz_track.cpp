// A track file, through both readers a track file may meet.
#include "FuzzInput.h"
#include "content/EventScene.h"
#include "content/TrackData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = cs::fuzz::AsText(data, size);
  std::string error;
  cs::TrackData track;
  cs::ParseTrackData(text, "track.json", track, error);
  cs::TrackLayout layout;
  cs::ParseTrackLayout(text, "track.json", layout, error);
  return 0;
}
