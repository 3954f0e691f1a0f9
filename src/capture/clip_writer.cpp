#include "capture/clip_writer.h"

#include <new>
#include <stdexcept>
#include <utility>

#include "text/byte_fields.h"

namespace capture {

WrittenClip WriteClip(store::Database& db, const PendingClip& clip, const MergePayloads& merge) {
  store::Savepoint change(db);
  WrittenClip done;
  std::optional<std::int64_t> target;
  if (clip.append) target = store::NewestClipOfCategory(db, clip.row.categoryId);
  // A text copied after a picture or a file list is a clip of its own: the
  // merge would turn that clip's payload into rich text.
  if (target && !store::TakesAppendedText(store::ReadClipType(db, *target).value_or("")))
    target.reset();
  if (target) {
    store::ReplacePayload(db, *target, merge(store::ReadPayload(db, *target), clip.payload));
    done.clipId = *target;
    done.inserted = false;
  } else {
    done.clipId = store::InsertClip(db, clip.row, clip.payload);
  }
  if (!clip.notes.empty()) store::SetClipNotes(db, done.clipId, clip.notes);
  change.Commit();
  return done;
}

// ---- The file of waiting clips -----------------------------------------------
//
//   "StashlingWaitingClips"  u16 version  record*
//   record:  u32 byte length of the fields that follow
//            i64 category id  str name  i64 size  str date  str window  str type
//            str url  str notes  u8 append  str payload
//   str:     u32 byte length  bytes
//
// Integers are little-endian. Each record carries its length, so one that
// does not read is skipped and the next one is read.

namespace {

constexpr char kMagic[] = "StashlingWaitingClips";
constexpr std::uint16_t kVersion = 1;

bool ReadRecord(text::ByteReader& r, PendingClip& clip) {
  std::uint8_t append;
  if (!r.I64(clip.row.categoryId) || !r.Str(clip.row.name) || !r.I64(clip.row.size) ||
      !r.Str(clip.row.date) || !r.Str(clip.row.window) || !r.Str(clip.row.type) ||
      !r.Str(clip.row.url) || !r.Str(clip.notes) || !r.U8(append) || !r.Bytes(clip.payload))
    return false;
  clip.append = append == 1;
  // A type this program does not write is a damaged record.
  return append <= 1 && store::KindOfType(clip.row.type) && r.AtEnd();
}

}  // namespace

std::string SerializeWaitingClips(const std::deque<PendingClip>& clips) {
  text::ByteWriter w;
  w.Raw(kMagic, sizeof kMagic - 1);
  w.U16(kVersion);
  for (const PendingClip& clip : clips) {
    const std::size_t lengthAt = w.Size();
    w.U32(0);
    w.I64(clip.row.categoryId);
    w.Str(clip.row.name);
    w.I64(clip.row.size);
    w.Str(clip.row.date);
    w.Str(clip.row.window);
    w.Str(clip.row.type);
    w.Str(clip.row.url);
    w.Str(clip.notes);
    w.U8(clip.append ? 1 : 0);
    w.Bytes(clip.payload);
    w.PatchU32(lengthAt, static_cast<std::uint32_t>(w.Size() - lengthAt - 4));
  }
  return w.TakeString();
}

SavedClips ParseWaitingClips(std::string_view bytes) {
  SavedClips saved;
  text::ByteReader r(bytes.data(), bytes.size());
  std::uint16_t version;
  // Only version 1 so far; a newer file is not guessed at.
  if (!r.Expect(kMagic, sizeof kMagic - 1) || !r.U16(version) || version != kVersion)
    return saved;
  saved.ours = true;
  std::string_view record;
  // A record cut short ends the reading.
  while (r.Span(record)) {
    text::ByteReader fields(record.data(), record.size());
    PendingClip clip;
    if (ReadRecord(fields, clip)) saved.clips.push_back(std::move(clip));
  }
  return saved;
}

// ---- ClipWriter ------------------------------------------------------------------

ClipWriter::ClipWriter(store::Database& db, platform::FileSystem& fs, MergePayloads merge)
    : db_(db), fs_(fs), merge_(std::move(merge)) {}

ClipWriter::Outcome ClipWriter::Add(PendingClip clip) {
  queue_.push_back(std::move(clip));
  return Retry();
}

ClipWriter::Outcome ClipWriter::Retry(int waitMs) {
  Outcome outcome;
  store::BusyWait wait(db_, waitMs);
  while (!queue_.empty()) {
    WrittenClip done;
    // A clip that did not fit in memory would fail so at every retry and
    // hold up every copy behind it: it goes (its write was undone whole).
    const auto tooLarge = [&] {
      queue_.pop_front();
      outcome.error = std::make_exception_ptr(std::runtime_error(kCopyTooLargeMessage));
    };
    try {
      done = WriteClip(db_, queue_.front(), merge_);
    } catch (const std::bad_alloc&) {
      tooLarge();
      continue;
    } catch (const store::StoreError& e) {
      if (e.TooLarge()) {
        tooLarge();
        continue;
      }
      Refused(std::current_exception(), e.Busy(), e.what(), outcome);
      return outcome;
    } catch (const std::exception& e) {
      Refused(std::current_exception(), false, e.what(), outcome);
      return outcome;
    }
    done.clip = std::move(queue_.front());
    queue_.pop_front();
    outcome.written.push_back(std::move(done));
  }
  refusal_ = nullptr;
  errorReported_ = false;
  if (savedFile_) {
    // Its clips are all in the store now. Should it stay (it cannot be
    // removed), the next start writes them once more.
    fs_.RemoveFile(*savedFile_);
    savedFile_.reset();
  }
  return outcome;
}

void ClipWriter::Refused(std::exception_ptr error, bool busy, std::string message,
                         Outcome& outcome) {
  refusal_ = error;
  refusalText_ = busy ? "the store is busy" : std::move(message);
  // A busy store is only shown in the status; another error once a run.
  if (!busy && !errorReported_) {
    outcome.error = error;
    errorReported_ = true;
  }
}

WrittenClip ClipWriter::WriteNow(PendingClip clip) {
  if (!queue_.empty()) std::rethrow_exception(refusal_);
  WrittenClip done = WriteClip(db_, clip, merge_);
  done.clip = std::move(clip);
  return done;
}

std::string ClipWriter::WaitingStatus() const {
  const std::size_t waiting = queue_.size();
  if (waiting == 0) return std::string();
  return std::to_string(waiting) + (waiting == 1 ? " clip" : " clips") + " waiting: " + refusalText_;
}

ClipWriter::Outcome ClipWriter::TakeSaved(const std::string& path) {
  const std::optional<std::string> bytes = fs_.ReadFile(path);
  if (!bytes) return {};
  SavedClips saved = ParseWaitingClips(*bytes);
  if (!saved.ours) return {};
  for (PendingClip& clip : saved.clips) queue_.push_back(std::move(clip));
  savedFile_ = path;
  return Retry();
}

bool ClipWriter::SaveWaiting(const std::string& path) {
  if (queue_.empty()) return true;
  return fs_.WriteFile(path, SerializeWaitingClips(queue_));
}

}  // namespace capture
