#pragma once
// A language flag as a target of the keyboard: it takes the focus, passes it
// on to its neighbours with the arrow keys, and Space (or a screen reader's
// click) chooses it: a click with its id to the wizard. The pointer passes through it: the wizard
// tests clicks against the flag table itself. It draws nothing; the
// language picture shows the flag.
#include "app/wizard_access.h"
#include "platform/window/control.h"

// Entry i of kLanguageFlags (wizard_zones.h) has the id kFirstFlagId + i, the
// key of its part in the accessible model: a screen reader's click on it is
// then a click on the control, as Space is.
inline constexpr int kFirstFlagId = kFlagKeyBase;

class CFlagTarget : public plat::Control {
 public:
  static constexpr int kFocusGroup = 1;
  CFlagTarget() {
    SetFocusable(true);
    SetFocusGroup(kFocusGroup);
    SetPointerTransparent(true);
  }

 protected:
  // A push button named by its language, in that language.
  void OnDescribe(plat::AccessNode& node) const override {
    node.role = plat::AccessRole::kPushButton;
    node.name = FlagName(id() - kFirstFlagId);
    node.clickable = true;
  }
};
