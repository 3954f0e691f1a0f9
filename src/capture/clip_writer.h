// Writes captured clips into the store without losing one to a busy store.
// A clip the store does not take (another process holds the file, or there
// is no usable store) waits in a queue, in the order it was copied, and later
// clips wait behind it; Retry writes them once the store takes them again.
// Each waiting clip is on disk as soon as it waits: appended, flushed, to a
// file in the data folder, so a crash or a kill loses none. A start writes
// what the file holds, each clip once even when a run is killed mid-way.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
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

// What the writer reports for such a copy (its text kCopyTooLargeMessage):
// told in the status bar, never in a box, as it may come at every copy.
class CopyTooLarge : public std::runtime_error {
 public:
  CopyTooLarge() : std::runtime_error(kCopyTooLargeMessage) {}
};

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
  // Its record in the file of waiting clips; 0 while it is in memory only.
  std::uint64_t seq = 0;
};

struct WrittenClip {
  PendingClip clip;
  std::int64_t clipId = 0;
  bool inserted = true;  // false: appended to the clip of that id
  // The store had it already: a run killed after writing it and before the
  // file said so. Nothing was written now (clipId is 0).
  bool already = false;
  std::int64_t categoryId = 0;  // where it went
};

// The payload of the older clip and the added one -> the payload of both.
using MergePayloads =
    std::function<store::Bytes(const store::Bytes& older, const store::Bytes& added)>;

// The store's note of the last clip of a waiting file it took ("WaitingClipsStored":
// "<file id in hex>:<record number>"), written in the same change as that clip.
inline constexpr const char* kWaitingStoredSetting = "WaitingClipsStored";

// What a clip of the waiting file is written with beside its row: the file's
// id, and the category that takes a clip whose own category is gone.
struct WriteContext {
  std::uint64_t fileId = 0;  // 0: the clip is in no file
  std::int64_t defaultCategory = 0;
};

// Writes the clip as one change: the row or the merged payload, the payload,
// the notes and, for a clip of the waiting file, the store's note of it reach
// the file together or not at all. A clip whose category no longer exists
// goes to the default category (WrittenClip::categoryId says where it went).
// A clip of the waiting file that the store's note says it took already is
// not written again (WrittenClip::already). Throws StoreError; for a payload
// beyond the store's largest value before anything is written.
WrittenClip WriteClip(store::Database& db, const PendingClip& clip, const MergePayloads& merge,
                      const WriteContext& context = {});

// The file of waiting clips. The writer appends a record for each clip as
// it starts to wait, and a mark when clips of it are stored; the reader takes
// what it can from a damaged or cut file: a record whose checksum or fields
// do not hold is skipped, and a record cut short ends the reading. Files of
// the older layout (version 1, written whole at exit) are read too.
std::string WaitingFileHeader(std::uint64_t fileId);
// The record of one clip; its seq numbers it in the file.
std::string WaitingClipRecord(const PendingClip& clip);
// The mark that the clips numbered up to `seq` are in the store.
std::string WaitingStoredRecord(std::uint64_t seq);
// A whole file: the header and one record per clip, numbered on from the
// clip before where a clip has no number yet.
std::string SerializeWaitingClips(const std::deque<PendingClip>& clips, std::uint64_t fileId = 1);
struct SavedClips {
  bool ours = false;  // the file starts as this program writes or wrote it
  int version = 0;
  std::uint64_t fileId = 0;  // 0 in a version 1 file
  // The clips not marked stored, in file order, each with its seq.
  std::vector<PendingClip> clips;
  std::uint64_t lastSeq = 0;  // the highest record number in the file
  // Every byte read as a record: nothing damaged, nothing cut short.
  bool whole = true;
};
SavedClips ParseWaitingClips(std::string_view bytes);

class ClipWriter {
 public:
  // The longest the user waits for a busy store per attempt.
  static constexpr int kShortWaitMs = 100;
  // The most clips written in one transaction, unless GroupAtMost says less.
  static constexpr std::size_t kGroupSize = 64;

  // New ids for files of waiting clips, each unlike the ids before it.
  using NewFileId = std::function<std::uint64_t()>;
  // The category that takes a waiting clip whose own category is gone.
  using DefaultCategory = std::function<std::int64_t()>;

  ClipWriter(store::Database& db, platform::FileSystem& fs, MergePayloads merge,
             DefaultCategory defaultCategory = {}, NewFileId newFileId = {});

  // From now on each clip that waits is appended to this file as it starts
  // to wait (the data folder's kWaitingClipsFile).
  void KeepWaitingIn(const std::string& path) { path_ = path; }
  // At most this many clips (1 or more) to a transaction.
  void GroupAtMost(std::size_t clips) { groupSize_ = clips > 0 ? clips : 1; }

  struct Outcome {
    std::vector<WrittenClip> written;  // in the order they were copied
    // An error other than a busy store, set once per run of failures, so
    // that it is shown once and not for every copy.
    std::exception_ptr error;
  };

  // Queues the clip (or the clips, in order) behind those waiting and
  // writes what the store takes, the new ones several to a transaction.
  Outcome Add(PendingClip clip);
  Outcome Add(std::vector<PendingClip> clips);
  // Writes the waiting clips in order until the store refuses one, each
  // attempt waiting at most waitMs for it. Clips not yet in the file of
  // waiting clips go up to kGroupSize to a transaction (a refusal then
  // undoes the group, and every clip of it waits); those of the file one to
  // a transaction. A clip that does not fit in
  // memory is dropped and reported (kCopyTooLargeMessage), and the next goes on.
  Outcome Retry(int waitMs = kShortWaitMs);
  // Writes the clip at once, with the connection's own wait. Throws the
  // store's error when it fails, or when clips wait: they go first.
  WrittenClip WriteNow(PendingClip clip);

  // There is no store to write to (it could not be opened or used): clips
  // wait, on disk, without a try, and the status gives the reason. Release
  // lets Retry write them again.
  void Hold(const std::string& reason);
  void Release();
  bool Held() const { return held_; }

  std::size_t Waiting() const { return queue_.size(); }
  store::Database& Store() { return db_; }
  // "2 clips waiting: the store is busy", or with the store's error in place
  // of "the store is busy"; "" when none wait.
  std::string WaitingStatus() const;

  // At start: the clips the file kept go behind those waiting, and the file
  // is the one waiting clips are kept in from now on; it is removed once
  // they are all in the store. A file this program did not write is left as
  // it is, and waiting clips are then kept in memory only.
  Outcome TakeSaved(const std::string& path);
  // At exit: the clips still waiting are all in the file. True when none wait
  // or the file holds every one.
  bool SaveWaiting(const std::string& path);

 private:
  void Refused(std::exception_ptr error, bool busy, std::string message, Outcome& outcome);
  // Appends the waiting clips not yet in the file, in order; after a failed
  // append the file is written anew, whole, before anything more is added.
  bool KeepInFile();
  bool RewriteFile();
  // Clips of the file were stored: the file goes once none of them waits,
  // else it is marked.
  void FileClipsStored(std::uint64_t throughSeq);

  store::Database& db_;
  platform::FileSystem& fs_;
  MergePayloads merge_;
  std::deque<PendingClip> queue_;
  // Why the first waiting clip was refused.
  std::exception_ptr refusal_;
  std::string refusalText_;
  bool errorReported_ = false;
  bool held_ = false;
  std::size_t groupSize_ = kGroupSize;
  DefaultCategory defaultCategory_;
  NewFileId newFileId_;
  // The file of waiting clips: its path ("" keeps none), its id (0 while
  // there is none on disk) and the number of its last record.
  std::string path_;
  std::uint64_t fileId_ = 0;
  std::uint64_t lastSeq_ = 0;
  bool fileDamaged_ = false;   // its end may not be a whole record
  bool fileForeign_ = false;   // another program's file is there: never touched
};

}  // namespace capture
