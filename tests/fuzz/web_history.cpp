// The "_history" file of the embedded browser, which anyone may have written.
#include <algorithm>
#include <set>
#include <string>

#include "browse/web_history.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::Text(data, size);
  browse::WebHistory history;
  history.Load(bytes.substr(0, browse::kMaxHistoryBytes), size > browse::kMaxHistoryBytes);
  // Only web addresses, each once; the box's list is the same, sorted.
  const std::vector<std::string>& addresses = history.Addresses();
  FUZZ_CHECK(std::all_of(addresses.begin(), addresses.end(), browse::IsHistoryAddress));
  const std::set<std::string> distinct(addresses.begin(), addresses.end());
  FUZZ_CHECK(distinct.size() == addresses.size());
  const std::vector<std::string> sorted = history.Sorted();
  FUZZ_CHECK(std::equal(sorted.begin(), sorted.end(), distinct.begin(), distinct.end()));
  // A known address is never written again; a new one once, as its own line.
  for (const std::string& address : addresses) FUZZ_CHECK(history.Record(address).empty());
  const std::string line = history.Record("http://new.example/");
  FUZZ_CHECK(line.empty() || (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0));
  FUZZ_CHECK(history.Record("http://new.example/").empty());
  return 0;
}
