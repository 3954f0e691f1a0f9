#include "capture/clip_writer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <new>
#include <random>
#include <stdexcept>
#include <utility>

#include "text/byte_fields.h"

namespace capture {

namespace {

// "<file id in hex>:<record number>".
std::string StoredNote(std::uint64_t fileId, std::uint64_t seq) {
  char note[48];
  std::snprintf(note, sizeof note, "%llx:%llu", static_cast<unsigned long long>(fileId),
                static_cast<unsigned long long>(seq));
  return note;
}

// Whether the store's note says it took the clip of that file and number.
bool StoredAlready(store::Database& db, std::uint64_t fileId, std::uint64_t seq) {
  const std::string note = store::ReadSetting(db, kWaitingStoredSetting);
  unsigned long long id = 0, last = 0;
  char end = 0;
  if (std::sscanf(note.c_str(), "%llx:%llu%c", &id, &last, &end) != 2) return false;
  return id == fileId && seq <= last;
}

}  // namespace

WrittenClip WriteClip(store::Database& db, const PendingClip& clip, const MergePayloads& merge,
                      const WriteContext& context) {
  db.CheckValueFits(clip.payload.size());
  store::Savepoint change(db);
  WrittenClip done;
  const bool ofFile = clip.seq != 0 && context.fileId != 0;
  if (ofFile && StoredAlready(db, context.fileId, clip.seq)) {
    done.already = true;
    return done;
  }
  // A waiting clip may outlive its category (deleted meanwhile, or another
  // store): it would be stored out of sight of the tree.
  std::int64_t category = clip.row.categoryId;
  if (context.defaultCategory != 0 && category != context.defaultCategory &&
      !store::CategoryExists(db, category))
    category = context.defaultCategory;
  done.categoryId = category;
  std::optional<std::int64_t> target;
  if (clip.append) target = store::NewestClipOfCategory(db, category);
  // A text copied after a picture or a file list is a clip of its own: the
  // merge would turn that clip's payload into rich text.
  if (target && !store::TakesAppendedText(store::ReadClipType(db, *target).value_or("")))
    target.reset();
  if (target) {
    store::ReplacePayload(db, *target, merge(store::ReadPayload(db, *target), clip.payload));
    done.clipId = *target;
    done.inserted = false;
  } else if (category == clip.row.categoryId) {
    done.clipId = store::InsertClip(db, clip.row, clip.payload);
  } else {
    store::NewClip row = clip.row;
    row.categoryId = category;
    done.clipId = store::InsertClip(db, row, clip.payload);
  }
  if (!clip.notes.empty()) store::SetClipNotes(db, done.clipId, clip.notes);
  if (ofFile) store::WriteSetting(db, kWaitingStoredSetting, StoredNote(context.fileId, clip.seq));
  change.Commit();
  return done;
}

// ---- The file of waiting clips -----------------------------------------------
//
//   "StashlingWaitingClips"  u16 version (2)  u64 file id  record*
//   record:  u32 byte length of the body  u32 CRC-32 of the body  body
//   body:    u8 kind  u64 seq  [clip fields when kind is 1]
//            kind 1: a clip, numbered seq;  kind 2: the clips up to seq are stored
//   clip:    i64 category id  str name  i64 size  str date  str window  str type
//            str url  str notes  u8 append  str payload
//   str:     u32 byte length  bytes
//
// Version 1 (written whole at exit by older builds): the magic, u16 1, then
// per clip a u32 byte length and the clip fields, without checksum or number.
// Integers are little-endian. Each record carries its length, so one that
// does not read is skipped and the next one is read.

namespace {

constexpr char kMagic[] = "StashlingWaitingClips";
constexpr std::uint16_t kVersion1 = 1;
constexpr std::uint16_t kVersion = 2;
constexpr std::uint8_t kClipRecord = 1;
constexpr std::uint8_t kStoredRecord = 2;

void WriteClipFields(text::ByteWriter& w, const PendingClip& clip) {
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
}

bool ReadClipFields(text::ByteReader& r, PendingClip& clip) {
  std::uint8_t append;
  if (!r.I64(clip.row.categoryId) || !r.Str(clip.row.name) || !r.I64(clip.row.size) ||
      !r.Str(clip.row.date) || !r.Str(clip.row.window) || !r.Str(clip.row.type) ||
      !r.Str(clip.row.url) || !r.Str(clip.notes) || !r.U8(append) || !r.Bytes(clip.payload))
    return false;
  clip.append = append == 1;
  // A type this program does not write is a damaged record.
  return append <= 1 && store::KindOfType(clip.row.type) && r.AtEnd();
}

// A record: the CRC-32 of its body, the body's length, the body (kind, seq
// and, for a clip, its fields). Made in one buffer: a big payload is not
// copied twice.
std::string RecordOf(std::uint8_t kind, std::uint64_t seq, const PendingClip* clip) {
  text::ByteWriter w;
  w.U32(0);
  w.U32(0);
  w.U8(kind);
  w.I64(static_cast<std::int64_t>(seq));
  if (clip) WriteClipFields(w, *clip);
  std::string record = w.TakeString();
  const std::uint32_t length = static_cast<std::uint32_t>(record.size() - 8);
  const std::uint32_t crc = text::Crc32(std::string_view(record).substr(8));
  for (int i = 0; i < 4; ++i) {
    record[i] = static_cast<char>(crc >> (8 * i));
    record[4 + i] = static_cast<char>(length >> (8 * i));
  }
  return record;
}

void ReadVersion1(text::ByteReader& r, SavedClips& saved) {
  std::string_view record;
  // A record cut short ends the reading.
  while (r.Span(record)) {
    text::ByteReader fields(record.data(), record.size());
    PendingClip clip;
    clip.seq = ++saved.lastSeq;
    if (ReadClipFields(fields, clip))
      saved.clips.push_back(std::move(clip));
    else
      saved.whole = false;
  }
  if (!r.AtEnd()) saved.whole = false;
}

void ReadVersion2(text::ByteReader& r, SavedClips& saved) {
  std::int64_t id;
  if (!r.I64(id)) {
    saved.whole = false;
    return;
  }
  saved.fileId = static_cast<std::uint64_t>(id);
  std::uint64_t storedThrough = 0;
  while (!r.AtEnd()) {
    std::uint32_t crc;
    std::string_view body;
    // Cut short (a write the program did not live to end): the reading ends.
    if (!r.U32(crc) || !r.Span(body)) {
      saved.whole = false;
      break;
    }
    text::ByteReader fields(body.data(), body.size());
    std::uint8_t kind;
    std::int64_t seq;
    PendingClip clip;
    const bool read = text::Crc32(body) == crc && fields.U8(kind) && fields.I64(seq) && seq > 0 &&
                      (kind == kStoredRecord ? fields.AtEnd()
                                             : kind == kClipRecord && ReadClipFields(fields, clip));
    if (!read) {
      saved.whole = false;
      continue;
    }
    const auto number = static_cast<std::uint64_t>(seq);
    saved.lastSeq = std::max(saved.lastSeq, number);
    if (kind == kStoredRecord) {
      storedThrough = std::max(storedThrough, number);
    } else {
      clip.seq = number;
      saved.clips.push_back(std::move(clip));
    }
  }
  saved.clips.erase(std::remove_if(saved.clips.begin(), saved.clips.end(),
                                   [&](const PendingClip& c) { return c.seq <= storedThrough; }),
                    saved.clips.end());
}

}  // namespace

std::string WaitingFileHeader(std::uint64_t fileId) {
  text::ByteWriter w;
  w.Raw(kMagic, sizeof kMagic - 1);
  w.U16(kVersion);
  w.I64(static_cast<std::int64_t>(fileId));
  return w.TakeString();
}

std::string WaitingClipRecord(const PendingClip& clip) {
  return RecordOf(kClipRecord, clip.seq, &clip);
}

std::string WaitingStoredRecord(std::uint64_t seq) { return RecordOf(kStoredRecord, seq, nullptr); }

std::string SerializeWaitingClips(const std::deque<PendingClip>& clips, std::uint64_t fileId) {
  std::string file = WaitingFileHeader(fileId);
  std::uint64_t seq = 0;
  for (const PendingClip& clip : clips) {
    seq = clip.seq != 0 ? clip.seq : seq + 1;
    file += RecordOf(kClipRecord, seq, &clip);
  }
  return file;
}

SavedClips ParseWaitingClips(std::string_view bytes) {
  SavedClips saved;
  text::ByteReader r(bytes.data(), bytes.size());
  std::uint16_t version;
  // A newer layout is not guessed at.
  if (!r.Expect(kMagic, sizeof kMagic - 1) || !r.U16(version) ||
      (version != kVersion1 && version != kVersion))
    return saved;
  saved.ours = true;
  saved.version = version;
  if (version == kVersion1)
    ReadVersion1(r, saved);
  else
    ReadVersion2(r, saved);
  return saved;
}

// ---- ClipWriter ------------------------------------------------------------------

namespace {

// Unlike any id before it, on this machine or another: the time in
// nanoseconds, a count and the system's random source, mixed.
std::uint64_t DefaultFileId() {
  static std::atomic<std::uint64_t> count{0};
  std::uint64_t x = static_cast<std::uint64_t>(
      std::chrono::system_clock::now().time_since_epoch().count());
  x ^= (++count) * 0x9E3779B97F4A7C15ull;
  try {
    std::random_device random;
    x ^= (static_cast<std::uint64_t>(random()) << 32) ^ random();
  } catch (const std::exception&) {
    // The time and the count alone.
  }
  // splitmix64's finish: nearby inputs give far apart ids.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x != 0 ? x : 1;
}

}  // namespace

ClipWriter::ClipWriter(store::Database& db, platform::FileSystem& fs, MergePayloads merge,
                       DefaultCategory defaultCategory, NewFileId newFileId)
    : db_(db),
      fs_(fs),
      merge_(std::move(merge)),
      defaultCategory_(std::move(defaultCategory)),
      newFileId_(newFileId ? std::move(newFileId) : NewFileId(DefaultFileId)) {}

ClipWriter::Outcome ClipWriter::Add(PendingClip clip) {
  std::vector<PendingClip> clips;
  clips.push_back(std::move(clip));
  return Add(std::move(clips));
}

ClipWriter::Outcome ClipWriter::Add(std::vector<PendingClip> clips) {
  for (PendingClip& clip : clips) queue_.push_back(std::move(clip));
  Outcome outcome = Retry();
  // What the store refused is on disk before the copy's handling ends.
  if (!queue_.empty()) KeepInFile();
  return outcome;
}

ClipWriter::Outcome ClipWriter::Retry(int waitMs) {
  Outcome outcome;
  if (held_) return outcome;
  std::uint64_t fileSeq = 0;  // the last clip of the file that left the queue
  bool refused = false;
  {
    store::BusyWait wait(db_, waitMs);
    const WriteContext context{fileId_, defaultCategory_ ? defaultCategory_() : 0};
    while (!queue_.empty() && !refused) {
      // Copies that came together share one transaction: a burst costs one
      // set of disk syncs, not one per clip. They leave the queue only once
      // the transaction is in the file. A clip of the file of waiting clips
      // goes alone, with the store's note of it, so that a run killed after
      // any of them stores each once.
      std::vector<WrittenClip> batch;
      std::exception_ptr tooLarge;
      std::size_t taken = 0;
      try {
        store::Savepoint group(db_);
        for (; taken < queue_.size() && taken < groupSize_; ++taken) {
          if (taken > 0 && (queue_[0].seq != 0 || queue_[taken].seq != 0)) break;
          WrittenClip done;
          try {
            done = WriteClip(db_, queue_[taken], merge_, context);
          } catch (const std::bad_alloc&) {
            // A clip that did not fit in memory would fail so at every retry
            // and hold up every copy behind it: it goes (its write was undone
            // whole).
            tooLarge = std::make_exception_ptr(CopyTooLarge());
            continue;
          } catch (const store::StoreError& e) {
            if (!e.TooLarge()) throw;
            tooLarge = std::make_exception_ptr(CopyTooLarge());
            continue;
          }
          if (done.already) continue;
          done.clip.seq = taken;  // where its clip is in the queue, until it leaves
          batch.push_back(std::move(done));
        }
        group.Commit();
      } catch (const store::StoreError& e) {
        // The whole group was undone: every clip of it waits, in order.
        Refused(std::current_exception(), e.Busy(), e.what(), outcome);
        refused = true;
        break;
      } catch (const std::exception& e) {
        Refused(std::current_exception(), false, e.what(), outcome);
        refused = true;
        break;
      }
      for (std::size_t i = 0; i < taken; ++i) fileSeq = std::max(fileSeq, queue_[i].seq);
      // The clips move out of the queue: a big payload is not copied.
      for (WrittenClip& done : batch) {
        const std::size_t at = static_cast<std::size_t>(done.clip.seq);
        done.clip = std::move(queue_[at]);
        done.clip.row.categoryId = done.categoryId;
        outcome.written.push_back(std::move(done));
      }
      queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(taken));
      if (tooLarge) outcome.error = tooLarge;
    }
  }
  if (fileSeq != 0) FileClipsStored(fileSeq);
  if (!refused) {
    refusal_ = nullptr;
    errorReported_ = false;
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

void ClipWriter::Hold(const std::string& reason) {
  held_ = true;
  refusalText_ = reason;
  refusal_ = std::make_exception_ptr(store::StoreError(1, reason));
}

void ClipWriter::Release() {
  held_ = false;
  errorReported_ = false;
}

WrittenClip ClipWriter::WriteNow(PendingClip clip) {
  if (!queue_.empty() || held_) std::rethrow_exception(refusal_);
  WrittenClip done = WriteClip(db_, clip, merge_, {0, defaultCategory_ ? defaultCategory_() : 0});
  done.clip = std::move(clip);
  done.clip.row.categoryId = done.categoryId;
  return done;
}

std::string ClipWriter::WaitingStatus() const {
  const std::size_t waiting = queue_.size();
  if (waiting == 0) return std::string();
  return std::to_string(waiting) + (waiting == 1 ? " clip" : " clips") + " waiting: " + refusalText_;
}

bool ClipWriter::KeepInFile() {
  const auto allKept = [this] {
    return std::all_of(queue_.begin(), queue_.end(), [](const PendingClip& c) { return c.seq; });
  };
  if (path_.empty() || fileForeign_) return allKept();
  if (fileDamaged_) return RewriteFile();
  for (PendingClip& clip : queue_) {
    if (clip.seq != 0) continue;
    if (fileId_ == 0) {
      // A new file; one left over whose clips are all stored is replaced.
      const std::uint64_t id = newFileId_();
      if (!fs_.WriteFile(path_, WaitingFileHeader(id))) return false;
      fileId_ = id;
      lastSeq_ = 0;
    }
    clip.seq = lastSeq_ + 1;
    if (!fs_.AppendFile(path_, WaitingClipRecord(clip))) {
      // Part of it may be there: the file is written anew next time.
      clip.seq = 0;
      fileDamaged_ = true;
      return false;
    }
    lastSeq_ = clip.seq;
  }
  return true;
}

bool ClipWriter::RewriteFile() {
  const std::uint64_t id = fileId_ != 0 ? fileId_ : newFileId_();
  std::string file = WaitingFileHeader(id);
  std::uint64_t seq = lastSeq_;
  for (const PendingClip& clip : queue_) {
    if (clip.seq != 0) {
      file += WaitingClipRecord(clip);
    } else {
      file += RecordOf(kClipRecord, ++seq, &clip);
    }
  }
  if (!fs_.WriteFile(path_, file)) return false;
  seq = lastSeq_;
  for (PendingClip& clip : queue_)
    if (clip.seq == 0) clip.seq = ++seq;
  lastSeq_ = seq;
  fileId_ = id;
  fileDamaged_ = false;
  return true;
}

void ClipWriter::FileClipsStored(std::uint64_t throughSeq) {
  if (path_.empty() || fileForeign_ || fileId_ == 0) return;
  const bool fileClipsWait =
      std::any_of(queue_.begin(), queue_.end(), [](const PendingClip& c) { return c.seq; });
  if (!fileClipsWait && (fs_.RemoveFile(path_) || !fs_.FileExists(path_))) {
    fileId_ = 0;
    lastSeq_ = 0;
    fileDamaged_ = false;
    return;
  }
  // Kept: the mark spares the stored clips a second writing should the
  // store's own note be lost with it (another store in its place).
  if (!fs_.AppendFile(path_, WaitingStoredRecord(throughSeq))) fileDamaged_ = true;
}

ClipWriter::Outcome ClipWriter::TakeSaved(const std::string& path) {
  path_ = path;
  fileForeign_ = false;
  const std::optional<std::string> bytes = fs_.ReadFile(path);
  if (!bytes) return {};
  SavedClips saved = ParseWaitingClips(*bytes);
  if (!saved.ours) {
    // Perhaps a later version's: it is left as it is, and not written to.
    fileForeign_ = !bytes->empty();
    if (bytes->empty()) fs_.RemoveFile(path);
    return {};
  }
  // Older clips first: those of the file, then any copied meanwhile.
  const bool numberedAgain = saved.version != kVersion || saved.fileId == 0;
  std::deque<PendingClip> later;
  later.swap(queue_);
  for (PendingClip& clip : saved.clips) queue_.push_back(std::move(clip));
  for (PendingClip& clip : later) {
    clip.seq = 0;  // in no file yet
    queue_.push_back(std::move(clip));
  }
  fileId_ = numberedAgain ? 0 : saved.fileId;
  lastSeq_ = saved.lastSeq;
  fileDamaged_ = !saved.whole || numberedAgain;
  if (queue_.empty()) {
    fs_.RemoveFile(path);
    fileId_ = 0;
    lastSeq_ = 0;
    fileDamaged_ = false;
    return {};
  }
  // A file to mend (cut short, damaged, or of the older layout, whose clips
  // the store cannot note) is written anew before any of its clips is
  // stored, so a run killed now finds it sound.
  if (fileDamaged_) RewriteFile();
  Outcome outcome = Retry();
  if (!queue_.empty()) KeepInFile();
  return outcome;
}

bool ClipWriter::SaveWaiting(const std::string& path) {
  if (queue_.empty()) return true;
  if (path_.empty()) path_ = path;
  return KeepInFile();
}

}  // namespace capture
