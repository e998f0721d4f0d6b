#pragma once
// A window's bridge to Windows' screen readers: answers WM_GETOBJECT with the
// MSAA object (OBJID_CLIENT) or the UI Automation provider (UiaRootObjectId)
// over the window's accessible model, and tells both of the model's changes
// (NotifyWinEvent, UI Automation events). Window thread. Internal.
#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/window/access/access_events.h"
#include "platform/window/win32/access_link.h"

namespace plat::detail {

class MsaaObject;
class UiaElement;

class Win32Access {
 public:
  Win32Access(Window& window, HWND hwnd);
  ~Win32Access();  // cuts the readers off
  Win32Access(const Win32Access&) = delete;
  Win32Access& operator=(const Win32Access&) = delete;

  // The answer to WM_GETOBJECT; nothing for an object id served elsewhere.
  std::optional<LRESULT> Answer(WPARAM wParam, LPARAM lParam);
  // A change of the window's model, as the model's listeners hear it, with
  // the model as it now is.
  void Tell(const AccessEvent& event, const AccessTree& tree);

 private:
  void TellMsaa(const AccessEvent& event, const AccessTree& tree);
  void TellUia(const AccessEvent& event, const AccessTree& tree);
  // What the reader hears when a new screen (or a message box) appears.
  static std::string ScreenText(const AccessTree& tree);

  Window& window_;
  HWND hwnd_;
  std::shared_ptr<AccessLink> link_;  // made on the first request
  MsaaObject* msaa_ = nullptr;        // our reference, made on the first request
  UiaElement* uia_ = nullptr;
  AccessTree last_;  // the model as last told, for the parts that went
};

// Hears every window's model and passes each change on to the window's
// bridge. One per screen backend; window thread.
class Win32AccessEvents final : public AccessListener {
 public:
  Win32AccessEvents();
  ~Win32AccessEvents();
  void OnAccessEvent(const Window& window, const AccessEvent& event) override;
};

}  // namespace plat::detail
