// CF_HDROP blocks: the dropped-file list the system's reader walks.
#include "capture/capture_core.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<std::size_t> count = capture::DroppedFileCount(fuzz::Bytes(data, size));
  // Each path takes at least a character and its NUL after the 20-byte header.
  FUZZ_CHECK(!count || (size >= 20 && *count <= (size - 20) / 2));
  return 0;
}
