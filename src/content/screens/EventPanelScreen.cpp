// "EventPanel": one event at a time, the picker's thirty display objects named after their
// scenes (child 0 the event's titles, children 1 to 5 the tier captions, hidden), the arrows,
// the begin button and the lock overlay; the way back closes the picker with the panel.
#include "content/screens/MenuScreens.h"
#include "events/EventSelector.h"
#include "frontend/MenuManager.h"

namespace cs {

using namespace theme;

namespace {

// BuildEventPanel reads both arrays and kTierColors with the same index, so their orders must
// agree; that order also sets the order of the tier captions under each event.
constexpr const char* kTierIds[5] = {"medal.incomplete", "medal.bronze", "medal.silver", "medal.gold", "medal.platinum"};
constexpr const char* kTierNames[5] = {"Incomplete", "Bronze", "Silver", "Gold", "Platinum"};

// "TheKey" -> "THE KEY": the track's own name, for a track whose texts are not in the table yet.
std::string SpacedUpper(std::string_view word) {
  std::string out;
  for (size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    // A space goes before each ASCII capital but the first character, so a run of capitals is
    // split too: "ABC" gives "A B C". Digits get no space.
    if (i > 0 && c >= 'A' && c <= 'Z') out += ' ';
    out += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return out;
}

} // namespace

void BuildEventPanel(const MenuKit& kit, Transform& canvas, MenuManager& menu, EventSelector& picker,
                     const std::vector<std::string>& events) {
  Engine& e = kit.e;
  GameObject& root = AddPanelRoot(kit, canvas, "EventPanel");
  Transform& rt = root.transform();
  GameObject& card = AddPanel(e, rt, "EventCard", {0, 10}, {1240, 820});
  Transform& ct = card.transform();
  kit.Caption(ct, "EventsTitle", "events.title", {0, 330}, {1100, 100}, kTitle);

  GameObject& display = AddUiObject(e, ct, "EventDisplay");
  PlaceRect(display, {0.5f, 0.5f}, {0, 40}, {900, 460});
  Transform& dt = display.transform();
  // The order of `events` becomes the order of picker.objects, since each pass appends one object.
  for (const std::string& scene : events) {
    GameObject& ev = AddUiObject(e, dt, scene);
    StretchRect(ev);
    Transform& et = ev.transform();
    // The titles share this one parent so that they take up only child 0; it has to be created
    // before the tier captions, which follow as children 1 to 5.
    GameObject& info = AddUiObject(e, et, "Info");
    StretchRect(info);
    Transform& it = info.transform();
    size_t cut = scene.find("_Event_");
    std::string track = scene.substr(0, cut);
    // "_Event_" is 7 characters long, so "TheKey_Event_3" gives track "TheKey" and number "3".
    // Without the marker, `cut` is npos: the track is the whole scene name and the number stays
    // empty.
    std::string number = cut == std::string::npos ? "" : scene.substr(cut + 7);
    std::string trackId = textid::TrackTitle(track);
    if (kit.texts.Has(trackId))
      kit.Caption(it, "TrackTitle", trackId, {0, 170}, {900, 70}, kHeading);
    else
      AddCaption(e, it, "TrackTitle", SpacedUpper(track), {0, 170}, {900, 70}, kHeading);
    std::string titleId = textid::EventTitle(scene);
    // Only the title is looked up; the summary is expected to exist along with it. An event
    // without a title shows just its track and number.
    if (kit.texts.Has(titleId)) {
      kit.Caption(it, "EventTitle", titleId, {0, 80}, {900, 100}, {76, kText, true});
      kit.Caption(it, "EventSummary", textid::EventSummary(scene), {0, -10}, {900, 70}, kBody);
    }
    Text& n = AddCaption(e, it, "EventNumber", "", {0, -90}, {900, 60}, kSmall);
    // The count is a fixed "5", not taken from `events`, so a track with another number of events
    // needs a change here.
    kit.Localize(n, "track.eventNumber", {{"number", number}, {"count", "5"}});
    for (int i = 0; i < 5; ++i) {
      Text& tier = kit.Caption(et, kTierNames[i], kTierIds[i], {0, -180}, {900, 80}, {52, kTierColors[i], true});
      // This switches off the text component, not its object, unlike the SetActive calls on the
      // event and the lock.
      tier.SetEnabled(false);
    }
    ev.SetActive(false);
    picker.objects.push_back(&ev);
  }

  GameObject& lock = AddUiObject(e, ct, "LockPanel");
  PlaceRect(lock, {0.5f, 0.5f}, {0, 40}, {900, 460});
  lock.AddComponent<Image>().color = kDimBackdrop;
  kit.Caption(lock.transform(), "LockedText", "events.locked", {0, 90}, {860, 110}, {84, kText, true});
  kit.Caption(lock.transform(), "LockHint", "events.lockHint", {0, -50}, {800, 140}, kBody);
  lock.SetActive(false);

  Button& left = AddButton(e, ct, "EventLeftBTN", "<", {-530, 40}, {120, 200}, ButtonRole::Secondary, 80);
  Button& right = AddButton(e, ct, "EventRightBTN", ">", {530, 40}, {120, 200}, ButtonRole::Secondary, 80);
  Bind(left, picker, &EventSelector::CycleLeft);
  Bind(right, picker, &EventSelector::CycleRight);
  Button& begin = kit.AddButton(ct, "EventBeginBTN", "track.begin", {0, -300}, {460, 130}, ButtonRole::Primary, 56);
  Bind(begin, picker, &EventSelector::Begin);
  begin.isDefault = true; // Enter begins the event on show (a locked one covers it)
  picker.beginButton = &begin;
  picker.beginImage = begin.GetComponent<Image>();
  picker.beginText = CaptionOf(begin);
  picker.lockPanel = &lock;

  Button& back = kit.AddButton(rt, "EventsBackBTN", "menu.back", {0, 0}, {360, 110}, ButtonRole::Secondary, 40);
  back.isCancel = true;
  PlaceRect(back.gameObject(), {0, 0}, {240, 110}, {360, 110});
  MenuManager* m = &menu;
  EventSelector* p = &picker;
  back.AddListener([m, p] {
    // While canCycle is false the press is dropped whole, so the menu never changes without the
    // picker being hidden too. The listener holds plain pointers, so both must outlive the button.
    if (!m->canCycle) return;
    m->MainMenu();
    p->Hide();
  });

  menu.eventPanel = &root;
  menu.eventMotions = {&AddFadeMotion(root, 0.25f, 0.3f), &AddPopMotion(card, 0.35f, 0.25f)};
}

} // namespace cs
