// "Find": the search text, where to look for it (text, name, window title,
// address or comments) and in which categories. Each "Find Now" hands the
// choice to the caller, which fills the clip list with the hits; with no
// hit the dialog says so and stays open for another try.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>

#include "browse/clip_search.h"

namespace browse::win {

class TfrmFind {
 public:
  // Control ids, for the dialog's tests (Find Now is IDOK, Cancel IDCANCEL).
  enum Id : int {
    grpFind = 101,
    txtFind,
    rgSrch,
    rbText,
    rbName,
    rbWindow,
    rbURL,
    rbComments,
    rgCat,
    rbCurrentCategory,
    rbAllCategories,
  };

  struct Choice {
    std::string text;
    SearchField field = SearchField::Text;
    bool allCategories = false;
  };

  // Shows the dialog modally over the owner (its top-left corner at the
  // owner's left + 15, top + 90). `findNow` runs the search for a choice
  // and returns the number of hits; the dialog closes after a search that
  // found something.
  static void Execute(HWND owner, const std::function<std::size_t(const Choice&)>& findNow);
};

}  // namespace browse::win
