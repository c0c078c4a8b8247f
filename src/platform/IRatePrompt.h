#pragma once
// The rate-this-game prompt. It keeps its own launch and day counts and shows itself only
// when they say it is due; the game just offers it the chance.
namespace cs {

class IRatePrompt {
public:
  virtual ~IRatePrompt() = default;
  virtual void ShowIfDue() = 0;
};

} // namespace cs
