#pragma once
// The ATK objects of the bridge: the application, one per window, one per
// screen of a window (a panel named by the screen's texts, so a reader
// entering it hears the screen whole) and one per part. Internal.
#include <atk/atk.h>

#include <string>

#include "platform/window/access/access_node.h"

namespace plat {
class Window;
}

namespace plat::detail {

class AtkTree;

enum class NodeKind { kApplication, kWindow, kScreen, kPart };

// What an ATK object stands for; owned by the object.
struct NodeLink {
  AtkTree* tree = nullptr;
  NodeKind kind = NodeKind::kPart;
  Window* window = nullptr;  // null once the window or the screen went
  int key = 0;
  AccessNode last;  // as last told to the reader: old texts and states
  // Its screen has gone; it answers as it last was until it is retired.
  bool leaving = false;
  // What the getters last returned; ATK keeps the pointers for a while.
  std::string name;
  std::string description;
};

// Registers the object types, so atk-bridge finds the signals of their
// interfaces (AtkWindow's) when it sets its listeners.
void RegisterNodeTypes();
// A new object for a part of `role`, with its link; one reference for the caller.
AtkObject* NewNode(AccessRole role, const NodeLink& link);
NodeLink* LinkOf(AtkObject* object);
AtkRole AtkRoleOf(AccessRole role);

// What the objects ask of the bridge (atk_bridge.cpp).
class AtkTree {
 public:
  virtual AtkObject* Application() = 0;
  virtual int ChildCount(const NodeLink& link) = 0;
  virtual AtkObject* Child(const NodeLink& link, int index) = 0;  // not referenced
  virtual AtkObject* Parent(const NodeLink& link) = 0;            // not referenced
  virtual int IndexInParent(const NodeLink& link) = 0;
  // The model's node (null when gone); for a screen, the window's.
  virtual const AccessNode* Node(const NodeLink& link) = 0;
  virtual std::string ScreenName(const NodeLink& link) = 0;

 protected:
  ~AtkTree() = default;
};

}  // namespace plat::detail
