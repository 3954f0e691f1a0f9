/*
 * Asks for a category name through the shared input box and folds Cancel into the empty string.
 */
#include "categories/win/frm_category_name.h"

#include "categories/category_store.h"
#include "categories/category_tree.h"

namespace categories::win {

std::string TfrmCategoryName::Execute(HWND owner, const std::string& name) {
  // An empty result means the text is acceptable.
  const auto lengthRule = [](const std::string& text) {
    return CategoryNameTooLong(text) ? std::string(kNameTooLongMessage) : std::string();
  };
  return ui::InputBox(owner, "Category Edit", "Category Name:", name, lengthRule).value_or("");
}

}  // namespace categories::win
