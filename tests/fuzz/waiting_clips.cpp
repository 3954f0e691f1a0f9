// The file of clips that waited for a busy store at exit.
#include <deque>

#include "capture/clip_writer.h"
#include "fuzz_check.h"

namespace {

bool SameClip(const capture::PendingClip& a, const capture::PendingClip& b) {
  return a.row.categoryId == b.row.categoryId && a.row.name == b.row.name &&
         a.row.size == b.row.size && a.row.date == b.row.date && a.row.window == b.row.window &&
         a.row.type == b.row.type && a.row.url == b.row.url && a.notes == b.notes &&
         a.append == b.append && a.payload == b.payload;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const capture::SavedClips saved = capture::ParseWaitingClips(fuzz::Text(data, size));
  if (!saved.ours) {
    FUZZ_CHECK(saved.clips.empty());
    return 0;
  }
  // What was read is written back and read again unchanged.
  const std::deque<capture::PendingClip> clips(saved.clips.begin(), saved.clips.end());
  const capture::SavedClips again = capture::ParseWaitingClips(capture::SerializeWaitingClips(clips));
  FUZZ_CHECK(again.ours && again.clips.size() == clips.size());
  for (std::size_t i = 0; i < clips.size(); ++i) FUZZ_CHECK(SameClip(again.clips[i], clips[i]));
  return 0;
}
