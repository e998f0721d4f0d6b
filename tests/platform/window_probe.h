/*
 * Test windows and a control that turn every event reaching them into a text line in their own
 * log, so a test can compare that log with the sequence it expects. ProbeWindow also counts erases
 * and paints, fills erased areas with a set colour, and passes left presses and private messages
 * to optional callbacks. ClickWindow adds capture from press to release. ProbeControl logs its own
 * mouse and key events and paints half of itself.
 */
#pragma once
// Windows and controls for the window tests that write down what reaches them.
#include <functional>
#include <string>
#include <vector>

#include "platform/window/control.h"
#include "platform/window/window.h"

namespace windowtest {

// Formats an event name and a point as one log line: a down at (3, 4) gives "down 3,4".
inline std::string At(const char* what, plat::Point p) {
  return std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y);
}

// Each overridden handler appends to log. onPrivate's result becomes the private message's answer,
// and the answer is 0 when no callback is set.
class ProbeWindow : public plat::Window {
 public:
  std::vector<std::string> log;
  // Colour that OnEraseBackground writes over each erased area.
  plat::Pixel fill = 0x102030;
  int erases = 0;
  int paints = 0;
  std::function<void(const plat::MouseEvent&)> onLeftDown;
  std::function<std::intptr_t(unsigned, std::intptr_t, std::intptr_t)> onPrivate;
  bool handleKeys = false;

  using plat::Window::Create;
  // Takes a position and size instead of a rect. The using line above keeps the base Create
  // overloads visible beside this one.
  bool Create(int x, int y, int w, int h, plat::Window* owner = nullptr) {
    return Create(plat::Rect::FromSize(x, y, w, h), owner);
  }
  // Moves are many; they are only written down when asked for.
  bool logMoves = false;

 protected:
  void OnLeftDown(const plat::MouseEvent& e) override {
    log.push_back(At("down", e.at));
    if (onLeftDown) onLeftDown(e);
  }
  void OnLeftUp(const plat::MouseEvent& e) override { log.push_back(At("up", e.at)); }
  void OnLeftDoubleClick(const plat::MouseEvent& e) override { log.push_back(At("double", e.at)); }
  // Off by default, so the log holds only clicks and other events. A move with the left button
  // held is logged as drag.
  void OnMouseMove(const plat::MouseEvent& e) override {
    if (logMoves) log.push_back(At(e.leftDown ? "drag" : "move", e.at));
  }
  void OnCaptureLost() override { log.push_back("capture lost"); }
  void OnExtraButtonDown(const plat::MouseEvent& e, plat::MouseButton b) override {
    log.push_back(At(b == plat::MouseButton::kBack ? "back" : "forward", e.at));
  }
  void OnSize(plat::SizeType type, plat::Size size) override {
    log.push_back("size " + std::to_string(static_cast<int>(type)) + " " +
                  std::to_string(size.width) + "x" + std::to_string(size.height));
  }
  void OnMove(plat::Point p) override { log.push_back(At("moved", p)); }
  void OnEraseBackground(plat::Bitmap& frame, const plat::Rect& area) override {
    ++erases;
    // Fills rows top to bottom-1 and columns left to right-1, so a 10 by 5 area sets 50 pixels and
    // counts as one erase.
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) frame.Set(x, y, fill);
    }
  }
  void OnPaint(plat::Bitmap&, const plat::Rect&) override { ++paints; }
  void OnClose() override { log.push_back("close"); }
  void OnCommand(int id, int notification) override {
    log.push_back("command " + std::to_string(id) + " " + std::to_string(notification));
  }
  void OnHelp() override { log.push_back("help"); }
  bool OnKeyDown(plat::Key key) override {
    log.push_back("key down " + std::to_string(static_cast<int>(key)));
    // The result tells the base whether the key was used; with the default false the key is only
    // logged.
    return handleKeys;
  }
  void OnKeyUp(plat::Key key) override {
    log.push_back("key up " + std::to_string(static_cast<int>(key)));
  }
  std::intptr_t OnPrivateMessage(unsigned id, std::intptr_t a, std::intptr_t b) override {
    return onPrivate ? onPrivate(id, a, b) : 0;
  }
};

// Holds the capture from a press of the left button to its release.
class ClickWindow : public ProbeWindow {
 protected:
  void OnLeftDown(const plat::MouseEvent& e) override {
    ProbeWindow::OnLeftDown(e);
    SetCapture();
  }
  void OnLeftUp(const plat::MouseEvent& e) override {
    ProbeWindow::OnLeftUp(e);
    ReleaseCapture();
  }
  // Empty, so losing capture here adds no capture lost line to the log.
  void OnCaptureLost() override {}
};

class ProbeControl : public plat::Control {
 public:
  std::vector<std::string> log;
  plat::Pixel face = 0x00FF00;
  bool captureOnDown = false;
  // Unlike ProbeWindow, moves are logged unless this is turned off.
  bool logMoves = true;
  std::function<void()> onUp;

 protected:
  void OnLeftDown(const plat::MouseEvent& e) override {
    log.push_back(At("down", e.at));
    if (captureOnDown) SetCapture();
  }
  void OnLeftUp(const plat::MouseEvent& e) override {
    log.push_back(At("up", e.at));
    if (captureOnDown) ReleaseCapture();
    // Runs after the up is logged and capture released, so those come first even when the callback
    // ends a dialog.
    if (onUp) onUp();
  }
  void OnLeftDoubleClick(const plat::MouseEvent& e) override { log.push_back(At("double", e.at)); }
  void OnMouseMove(const plat::MouseEvent& e) override {
    if (logMoves) log.push_back(At(e.leftDown ? "drag" : "move", e.at));
  }
  void OnCaptureLost() override { log.push_back("capture lost"); }
  void OnKeyPress() override { log.push_back("key press"); }
  void OnKeyClick() override {
    log.push_back("key click");
    // Calls the base after logging, so the control's own key-click handling still runs.
    plat::Control::OnKeyClick();
  }
  void OnKeyPressCancelled() override { log.push_back("key press cancelled"); }
  void OnPaint(plat::Bitmap& bitmap) override {
    // Paints only columns 0 to width/2-1: a control 5 wide gets columns 0 and 1 in face, and the
    // rest stays untouched.
    for (int y = 0; y < bitmap.height(); ++y) {
      for (int x = 0; x < bitmap.width() / 2; ++x) bitmap.Set(x, y, face);  // the left half only
    }
  }
};

}  // namespace windowtest
