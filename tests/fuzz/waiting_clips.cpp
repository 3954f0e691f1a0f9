// The file of clips waiting for the store, in both layouts it has had.
#include <deque>

#include "capture/clip_writer.h"
#include "fuzz_check.h"

namespace {

bool SameClip(const capture::PendingClip& a, const capture::PendingClip& b) {
  return a.row.categoryId == b.row.categoryId && a.row.name == b.row.name &&
         a.row.size == b.row.size && a.row.date == b.row.date && a.row.window == b.row.window &&
         a.row.type == b.row.type && a.row.url == b.row.url && a.notes == b.notes &&
         a.append == b.append && a.payload == b.payload && a.seq == b.seq;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const capture::SavedClips saved = capture::ParseWaitingClips(fuzz::Text(data, size));
  if (!saved.ours) {
    FUZZ_CHECK(saved.clips.empty());
    return 0;
  }
  for (const capture::PendingClip& clip : saved.clips) FUZZ_CHECK(clip.seq > 0 && clip.seq <= saved.lastSeq);
  // What was read is written back and read again unchanged, as a mended file is.
  const std::deque<capture::PendingClip> clips(saved.clips.begin(), saved.clips.end());
  const capture::SavedClips again =
      capture::ParseWaitingClips(capture::SerializeWaitingClips(clips, saved.fileId | 1));
  FUZZ_CHECK(again.ours && again.whole && again.clips.size() == clips.size());
  for (std::size_t i = 0; i < clips.size(); ++i) FUZZ_CHECK(SameClip(again.clips[i], clips[i]));
  return 0;
}
