// The category tree blob of table CATS.
#include "categories/category_tree.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> blob = fuzz::Bytes(data, size);
  const std::optional<categories::NodeList> tree = categories::DeserializeTree(blob);
  if (!tree) return 0;
  // A blob that reads is exactly the one the tree writes.
  FUZZ_CHECK(categories::SerializeTree(*tree) == blob);
  return 0;
}
