// A track file: parsed and checked, and for a file that passes, the geometry the builder
// samples from it (centre points, cone spots), which must stay bounded whatever the numbers.
#include "FuzzInput.h"
#include "content/TrackLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cs::TrackLayout track;
  std::string error;
  if (cs::ParseTrackLayout(cs::fuzz::AsText(data, size), "track.json", track, error)) {
    (void)track.TotalLength();
    (void)track.EndPoint();
    (void)track.CentrePoints(2.0f);
    (void)track.ConePoints();
  }
  return 0;
}
