// The address history of the embedded browser, kept in the data folder as
// "_history": plain text, one address per line, in the order first visited.
// The file may have been damaged or filled by anyone, so reading it is
// bounded and only web addresses are taken from it.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace browse {

inline constexpr const char* kHistoryFile = "_history";

// At most this much of the file is read; a longer history is full and takes
// no new address (so an address is never written twice).
inline constexpr std::size_t kMaxHistoryBytes = 256 * 1024;
// Longer lines are not taken as addresses.
inline constexpr std::size_t kMaxAddressLength = 2048;

// An http://, https:// or ftp:// address of printable characters without
// blanks, within kMaxAddressLength: the only lines listed, recorded and
// navigated to.
bool IsHistoryAddress(std::string_view line);

class WebHistory {
 public:
  // The file's bytes as read (at most kMaxHistoryBytes of them; `full` when
  // the file holds more). Lines end with LF or CR LF; other lines are skipped.
  void Load(std::string_view bytes, bool full);

  // The addresses in the order first visited, each once.
  const std::vector<std::string>& Addresses() const { return addresses_; }
  // The list of the address box: sorted, as byte strings.
  std::vector<std::string> Sorted() const { return {known_.begin(), known_.end()}; }

  // The text to append to the file for a visited location, or empty when it
  // is recorded already, is no web address (an empty or unreadable location
  // included) or the history is full. Records it in memory.
  std::string Record(std::string_view location);

 private:
  std::vector<std::string> addresses_;
  std::set<std::string, std::less<>> known_;  // the same, for the look-ups
  std::size_t bytes_ = 0;
  bool full_ = false;
  bool lineOpen_ = false;  // the file's last line has no line break
};

}  // namespace browse
