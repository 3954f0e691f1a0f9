// A delete of many clips that runs off the window's thread (on the store
// writer's connection), asked of the main window by the category and purge
// commands.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "store/database.h"

namespace categories::win {

struct BackgroundDelete {
  // The clips it takes: no list shows them from the moment it is asked.
  std::vector<std::int64_t> going;
  // The store's part, run on another thread with that thread's connection.
  std::function<void(store::Database&)> work;
  // On the window's thread once it is done (ok) or failed; the clips show
  // again before it is called.
  std::function<void(bool ok)> done;
  // A failure is shown as a store error; otherwise it passes unseen.
  bool showFailure = true;
};

}  // namespace categories::win
