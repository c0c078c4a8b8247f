/*
 * Turns the command line into an Options value, or into one message for the player. ParseOptions
 * walks the words once from left to right, and options with a value take the next word through a
 * shared helper that also moves the loop on. Numbers go through strict parsers that must use up
 * the whole word, followed by a range check at each option. The first error ends the parse and the
 * half-filled Options is dropped. Combinations of options are not checked here; main and the run
 * functions decide what goes together.
 */
#include "Options.h"

#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/TextTable.h"

namespace cs {

const char* UsageText() {
  return "Usage: countersteer [options]\n"
         "\n"
         "  --help                 show this text\n"
         "  --store PATH           save file (default: $XDG_DATA_HOME/countersteer/save.db, else\n"
         "                         ~/.local/share/countersteer/save.db); the game-services profile\n"
         "                         and replays/ are kept beside it\n"
         "  --data DIR             the game's data folder (default: data/ beside the executable,\n"
         "                         else ../share/countersteer/data from it, as installed)\n"
         "  --scene NAME           start in this scene\n"
         "  --seed N               seed of the game's random source\n"
         "  --fullscreen           start fullscreen (F11 toggles, Escape leaves)\n"
         "  --no-vsync             do not wait for the display; the frame limiter still runs\n"
         "  --headless             no window, no sound: null renderer, fixed frame step\n"
         "  --bot                  the bot plays through the on-screen controls (also in a window)\n"
         "  --seconds S            with --headless --bot --scene: game seconds to drive (60)\n"
         "  --event NAME           open this event (as --scene); with --headless --bot: play it\n"
         "                         to its results\n"
         "  --runs K               with --event: play it K times (1)\n"
         "  --career               with --headless --bot: play as a first-time player through the menu\n"
         "  --events N             with --career: play N events (default: until every open event\n"
         "                         has a medal, at most 30)\n"
         "  --screenshot FILE      render --frames N frames, then write a PNG and exit\n"
         "  --frames N             frames before the screenshot (120)\n"
         "  --size WxH             window or screenshot size in pixels (1280x720)\n"
         "  --bench-frames N       render N frames, print frame-time figures, exit\n"
         "  --bot-profile NAME     with --event: default, sharp, still (holds the brake) or\n"
         "                         cutter (cuts across the bends)\n"
         "  --car N                drive car N, from 0 (stored as the selected car in the save file)\n"
         "  --gallery DIR          write offscreen pictures of every car and track start into DIR\n"
         "  --check-content        read every data file, build every scene headless for a frame,\n"
         "                         print one line per problem; exit 0 when clean, 1 otherwise\n"
         "  --render-scale P       draw the 3-D scene at P percent (50-100) of the window and scale\n"
         "                         it up; the UI stays sharp. Kept as the stored setting\n"
         "  --timings              print one line with the phases of start-up\n"
         "  --language NAME        store the language the screens show: english, chinese,\n"
         "                         japanese, german, korean, french or spanish\n"
         "  --record               with --headless: save the runs' replays (a window always does)\n"
         "  --replay               open the newest saved replay on the track it was driven\n"
         "                         on (or over --scene's scene)\n"
         "                         (with --screenshot: a picture of the replay player;\n"
         "                         a headless run ignores it)\n"
         "  --press A,B*3,...      tap these buttons (object names) in order, 0.6 s apart, as a\n"
         "                         finger would; NAME*K taps it K times. With --screenshot the\n"
         "                         --frames count from the last tap\n"
         "\n"
         "Controls:\n"
         "  mouse or finger        drag the wheel (bottom left) to point the car's heading;\n"
         "                         tap the brake (bottom right) to start a drift, hold it to slow\n"
         "  Left / Right arrows    turn the wheel's heading in steps (held, they repeat)\n"
         "  Z                      brake\n"
         "  Space or Enter         press the button last clicked, else the screen's main one: EVENTS,\n"
         "                         BEGIN, RESUME, the picker's begin, a page's next\n"
         "  Escape                 pause and resume a run; back in the menu; leaves fullscreen first\n"
         "  A                      stop and restart the game clock\n"
         "  F11                    fullscreen on and off\n"
         "  gamepad                left stick steers, right trigger (or A, or the right shoulder)\n"
         "                         brakes\n"
         "\n"
         "Without a display, run with --headless, or render offscreen with\n"
         "SDL_VIDEODRIVER=offscreen (used by --screenshot automatically).\n";
}

std::string RequestedScene(const Options& o) { return o.scene.empty() ? o.event : o.scene; }

namespace {

// Reads a decimal whole number that must fill the word: "12x" stops before the end and fails, as
// do an empty word, a leading space or plus sign, and a value too large for T. With an unsigned T
// a minus sign fails too, so --seed -1 is refused.
template <class T> bool ParseNumber(const char* s, T& out) {
  const char* end = s + std::strlen(s);
  auto r = std::from_chars(s, end, out);
  return r.ec == std::errc() && r.ptr == end;
}

// strtof leaves `end` at `s` when it read nothing, which catches an empty word, and at the first
// unused character otherwise, which catches "60s". It also accepts "inf" and "nan", so the caller
// has to check the range.
bool ParseFloat(const char* s, float& out) {
  char* end = nullptr;
  out = std::strtof(s, &end);
  return end && *end == '\0' && end != s;
}

// "A,B*3" -> A, B, B, B.
bool ParsePress(std::string_view list, std::vector<std::string>& out, std::string& error) {
  constexpr size_t kMaxTaps = 200;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    // Without a comma, npos made the item the whole list, and the loop ends after it. A trailing
    // comma is accepted, since "A," leaves nothing to read, while "A,,B" yields an empty item and
    // fails below.
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    int times = 1;
    if (size_t star = item.find('*'); star != std::string_view::npos) {
      // The count is copied into a string because ParseNumber needs a terminating zero, which a
      // view into the list lacks. The split is at the first star, so "A*2*3" tries to read "2*3"
      // and is refused.
      const std::string count(item.substr(star + 1));
      if (!ParseNumber(count.c_str(), times) || times < 1 || times > 99) {
        error = "--press: '" + std::string(item) + "' needs NAME*K with K from 1 to 99";
        return false;
      }
      item = item.substr(0, star);
    }
    // Checked after the count is cut off, so "*3", a count with no name, is caught too.
    if (item.empty()) {
      error = "--press needs button names separated by commas, e.g. GarageBTN,CustomizeBTN";
      return false;
    }
    for (int k = 0; k < times; ++k) out.emplace_back(item);
    // The limit is tested after each item is added. One item adds at most 99 names, so the list
    // stays below 300 entries before a long one is refused.
    if (out.size() > kMaxTaps) {
      error = "--press: at most " + std::to_string(kMaxTaps) + " taps";
      return false;
    }
  }
  // An empty value never enters the loop and ends here.
  if (out.empty()) {
    error = "--press needs button names separated by commas, e.g. GarageBTN,CustomizeBTN";
    return false;
  }
  return true;
}

} // namespace

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Fetches the option's value and steps `i` past it, so the loop does not read it as an option.
    // On failure `error` is already filled and the caller only has to return. A word with a single
    // dash still counts as a value, so "--car -1" reaches that option's own range message.
    auto value = [&](const char*& v) -> bool {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      // "--store --headless" forgot the path; taking the next option as it would hide that.
      if (std::strncmp(argv[i + 1], "--", 2) == 0) {
        error = a + " needs a value, but the next word is the option '" + argv[i + 1] + "'";
        return false;
      }
      v = argv[++i];
      return true;
    };
    const char* v = nullptr;
    if (a == "--check-content") {
      o.checkContent = true;
    } else if (a == "--help" || a == "-h") {
      // Parsing goes on after --help, so a bad option later in the line still ends in an error
      // instead of the help text.
      o.help = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--bot") {
      o.bot = true;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--no-vsync") {
      o.vsync = false;
    } else if (a == "--store") {
      if (!value(v)) return std::nullopt;
      o.store = v;
    } else if (a == "--data") {
      if (!value(v)) return std::nullopt;
      o.data = v;
      // An empty folder would look the same as no --data at all and start the default search, so
      // it is refused.
      if (o.data.empty()) {
        error = "--data needs a folder";
        return std::nullopt;
      }
    } else if (a == "--scene") {
      if (!value(v)) return std::nullopt;
      o.scene = v;
    } else if (a == "--event") {
      if (!value(v)) return std::nullopt;
      o.event = v;
    } else if (a == "--seed") {
      if (!value(v)) return std::nullopt;
      if (!ParseNumber(v, o.seed)) {
        error = "--seed needs a whole number, got '" + std::string(v) + "'";
        return std::nullopt;
      }
      o.seedGiven = true;
    } else if (a == "--career") {
      o.career = true;
    } else if (a == "--events") {
      if (!value(v)) return std::nullopt;
      // Zero cannot be asked for: it is the field's default and stands for no fixed number of
      // events.
      if (!ParseNumber(v, o.events) || o.events < 1) {
        error = "--events needs a whole number of at least 1";
        return std::nullopt;
      }
    } else if (a == "--runs") {
      if (!value(v)) return std::nullopt;
      if (!ParseNumber(v, o.runs) || o.runs < 1) {
        error = "--runs needs a whole number of at least 1";
        return std::nullopt;
      }
    } else if (a == "--seconds") {
      if (!value(v)) return std::nullopt;
      // Written as !(x > 0) so that NaN, which fails every comparison, is refused as well. The
      // upper limit stops infinity and keeps the frame count in range: a headless demo turns
      // seconds * 60 into an int, at most 60,000,000.
      if (!ParseFloat(v, o.seconds) || !(o.seconds > 0) || o.seconds > 1e6f) {
        error = "--seconds needs a positive number";
        return std::nullopt;
      }
    } else if (a == "--screenshot") {
      if (!value(v)) return std::nullopt;
      o.screenshot = v;
    } else if (a == "--frames") {
      if (!value(v)) return std::nullopt;
      if (!ParseNumber(v, o.frames) || o.frames < 1) {
        error = "--frames needs a whole number of at least 1";
        return std::nullopt;
      }
    } else if (a == "--bench-frames") {
      if (!value(v)) return std::nullopt;
      // Zero is the default and means no benchmark, so a given count starts at 1.
      if (!ParseNumber(v, o.benchFrames) || o.benchFrames < 1) {
        error = "--bench-frames needs a whole number of at least 1";
        return std::nullopt;
      }
    } else if (a == "--car") {
      if (!value(v)) return std::nullopt;
      // Only a rough limit, as the data folder is not known yet. main counts the car files and
      // refuses an index past the last one.
      if (!ParseNumber(v, o.car) || o.car < 0 || o.car > 999) {
        error = "--car needs a car index (0, 1, ...)";
        return std::nullopt;
      }
    } else if (a == "--bot-profile") {
      if (!value(v)) return std::nullopt;
      // The name is not checked here; a headless event run parses it and exits with 2 when it is
      // unknown.
      o.botProfile = v;
    } else if (a == "--gallery") {
      if (!value(v)) return std::nullopt;
      o.gallery = v;
      // main takes an empty name to mean no gallery was asked for, so an empty value would be
      // ignored in silence.
      if (o.gallery.empty()) {
        error = "--gallery needs a folder";
        return std::nullopt;
      }
    } else if (a == "--language") {
      if (!value(v)) return std::nullopt;
      if (LanguageIndex(v) < 0) {
        error = "--language needs one of english, chinese, japanese, german, korean, french, spanish; got '" +
                std::string(v) + "'";
        return std::nullopt;
      }
      o.language = v;
    } else if (a == "--record") {
      o.record = true;
    } else if (a == "--replay") {
      o.replay = true;
    } else if (a == "--press") {
      if (!value(v)) return std::nullopt;
      // ParsePress appends, so a second --press adds its taps after the first and the limit covers
      // both. Other options given twice keep the last value.
      if (!ParsePress(v, o.press, error)) return std::nullopt;
    } else if (a == "--timings") {
      o.timings = true;
    } else if (a == "--render-scale") {
      if (!value(v)) return std::nullopt;
      // Zero stays free to mean "use the stored setting". main stores a given percentage and
      // divides it by 100, so 75 draws at 0.75.
      if (!ParseNumber(v, o.renderScale) || o.renderScale < 50 || o.renderScale > 100) {
        error = "--render-scale needs a whole percentage from 50 to 100";
        return std::nullopt;
      }
    } else if (a == "--size") {
      if (!value(v)) return std::nullopt;
      std::string s = v;
      size_t x = s.find('x');
      // The test for a missing "x" comes first, so the pieces are cut only when there is one.
      // "800x600" gives 800 and 600; "800x600x2" splits at the first "x" and fails on "600x2".
      if (x == std::string::npos || !ParseNumber(s.substr(0, x).c_str(), o.width) ||
          !ParseNumber(s.substr(x + 1).c_str(), o.height) || o.width < 16 || o.height < 16 || o.width > 16384 ||
          o.height > 16384) {
        error = "--size needs WIDTHxHEIGHT with each side from 16 to 16384 pixels, e.g. 1280x720; got '" + s + "'";
        return std::nullopt;
      }
      // main sets the engine's screen size only when this is set, while the window takes width and
      // height either way.
      o.sizeGiven = true;
    } else {
      // Bare words end up here too, and so does the "--seed=5" form, because names are compared
      // whole.
      error = "unknown option '" + a + "' (see --help)";
      return std::nullopt;
    }
  }
  return o;
}

} // namespace cs
