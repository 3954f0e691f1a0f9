// The commands of the Options dialog (ids 1800-1899). Not built yet: their
// menu items stay disabled until each registers its entry.
#pragma once

namespace store::win {

enum OptionsCommand : int {
  cmdOptions = 1800,
  cmdTrayOptions,
};

}  // namespace store::win
