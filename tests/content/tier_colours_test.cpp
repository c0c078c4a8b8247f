// Tier captions are coloured by their medal, in the event picker and on the end panel alike:
// five tiers, five colours, the same tier the same colour on both screens.
#include <set>

#include <gtest/gtest.h>

#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "events/EventManager.h"
#include "events/EventSelector.h"
#include "platform/MemoryStore.h"
#include "platform/SceneNames.h"
#include "platform/Services.h"

namespace cs {
namespace {

TEST(TierColours, EachMedalHasItsOwnColourInThePickerAndOnTheEndPanel) {
  Engine e(3);
  MemoryStore store;
  ServicesOf(e).SetStore(store);
  ASSERT_TRUE(RegisterScenes(e));
  e.LoadSceneNow("TheOval_Event_1");
  EventManager* em = e.FindObjectOfType<EventManager>();
  ASSERT_NE(em, nullptr);
  const Text* panel[5] = {em->incompleteText, em->bronzeText, em->silverText, em->goldText, em->platinumText};
  Color endPanel[5];
  for (int t = 0; t < 5; ++t) endPanel[t] = panel[t]->color;

  e.LoadSceneNow(scenes::kMainMenu);
  EventSelector* picker = e.FindObjectOfType<EventSelector>();
  ASSERT_NE(picker, nullptr);
  ASSERT_FALSE(picker->objects.empty());
  for (GameObject* ev : picker->objects) {
    SCOPED_TRACE(ev->name);
    std::set<std::tuple<float, float, float>> distinct;
    for (int t = 0; t < 5; ++t) {
      const Text* caption = ev->transform().GetChild(t + 1)->gameObject().GetComponent<Text>();
      ASSERT_NE(caption, nullptr);
      EXPECT_EQ(caption->color, endPanel[t]) << "tier " << t << " as on the end panel";
      distinct.insert({caption->color.r, caption->color.g, caption->color.b});
    }
    EXPECT_EQ(distinct.size(), 5u) << "a colour per medal";
  }
  // Gold reads gold: red and green high, blue low.
  const Color gold = endPanel[3];
  EXPECT_GT(gold.r, 0.9f);
  EXPECT_GT(gold.g, 0.7f);
  EXPECT_LT(gold.b, 0.3f);
}

} // namespace
} // namespace cs
