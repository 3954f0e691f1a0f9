// Writes captured clips into the store without losing one to a busy store.
// A clip the store does not take (another process holds the file) waits in a
// queue, in the order it was copied, and later clips wait behind it; Retry
// writes them once the store takes them again. Clips still waiting at exit
// are kept in a file in the data folder and written at the next start.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "store/clip_repository.h"
#include "store/database.h"

namespace capture {

// The file in the data folder that keeps the waiting clips between runs.
inline constexpr const char* kWaitingClipsFile = "waiting-clips.dat";

// Said of a copy whose clip could not be made or written for want of memory
// (or that is beyond the store's largest value). Such a clip does not wait:
// it would fail again at every retry and hold up every copy behind it.
inline constexpr const char* kCopyTooLargeMessage =
    "The copy is too large to be stored: there is not enough memory for it.";

// A clip to be written: its row, its payload, its notes, and whether its text
// goes onto the newest clip of its category rather than into a new one (only
// when that clip is text or rich text: store::TakesAppendedText).
struct PendingClip {
  store::NewClip row;
  store::Bytes payload;
  std::string notes;  // "" leaves Notes as it is
  bool append = false;
  // A rule asks for the clip's comments once it is written. Not kept in the
  // file of waiting clips: a question is not asked a run later.
  bool prompt = false;
};

struct WrittenClip {
  PendingClip clip;
  std::int64_t clipId = 0;
  bool inserted = true;  // false: appended to the clip of that id
};

// The payload of the older clip and the added one -> the payload of both.
using MergePayloads =
    std::function<store::Bytes(const store::Bytes& older, const store::Bytes& added)>;

// Writes the clip as one change: the row or the merged payload, the payload
// and the notes reach the file together or not at all. Throws StoreError.
WrittenClip WriteClip(store::Database& db, const PendingClip& clip, const MergePayloads& merge);

// The file's bytes for the clips, and back. The reader takes what it can
// from a damaged or cut file: a record that does not read is skipped, and a
// record cut short ends the reading.
std::string SerializeWaitingClips(const std::deque<PendingClip>& clips);
struct SavedClips {
  bool ours = false;  // the file starts as this version writes it
  std::vector<PendingClip> clips;
};
SavedClips ParseWaitingClips(std::string_view bytes);

class ClipWriter {
 public:
  // The longest the user waits for a busy store per attempt.
  static constexpr int kShortWaitMs = 100;

  ClipWriter(store::Database& db, platform::FileSystem& fs, MergePayloads merge);

  struct Outcome {
    std::vector<WrittenClip> written;  // in the order they were copied
    // An error other than a busy store, set once per run of failures, so
    // that it is shown once and not for every copy.
    std::exception_ptr error;
  };

  // Queues the clip behind those waiting and writes what the store takes.
  Outcome Add(PendingClip clip);
  // Writes the waiting clips in order until the store refuses one, each
  // attempt waiting at most waitMs for it. A clip that does not fit in
  // memory is dropped and reported (kCopyTooLargeMessage), and the next goes on.
  Outcome Retry(int waitMs = kShortWaitMs);
  // Writes the clip at once, with the connection's own wait. Throws the
  // store's error when it fails, or when clips wait: they go first.
  WrittenClip WriteNow(PendingClip clip);

  std::size_t Waiting() const { return queue_.size(); }
  // "2 clips waiting: the store is busy", or with the store's error in place
  // of "the store is busy"; "" when none wait.
  std::string WaitingStatus() const;

  // At start: the clips the file kept go behind those waiting; the file is
  // removed once they are all in the store. A file this program did not
  // write is left as it is.
  Outcome TakeSaved(const std::string& path);
  // At exit: the waiting clips into the file. True when none wait or the
  // file was written.
  bool SaveWaiting(const std::string& path);

 private:
  void Refused(std::exception_ptr error, bool busy, std::string message, Outcome& outcome);

  store::Database& db_;
  platform::FileSystem& fs_;
  MergePayloads merge_;
  std::deque<PendingClip> queue_;
  // Why the first waiting clip was refused.
  std::exception_ptr refusal_;
  std::string refusalText_;
  bool errorReported_ = false;
  std::optional<std::string> savedFile_;  // read at start, removed once written
};

}  // namespace capture
