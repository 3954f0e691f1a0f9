/*
 * Moves settings between the SETTINGS rows and a Settings object, driven by one table that pairs
 * each row name with a member pointer, a default text and a load rule. std::visit on that pointer
 * picks the overload for the field's type: FieldFromText on the way in, TextOfField on the way
 * out, and Differs to detect a change. Loading can also write rows, to fill in defaults or
 * normalise values. ClampSettings touches only the object in memory, and SaveSettings writes just
 * the rows whose values differ.
 */
#include "store/settings.h"

#include <stdexcept>
#include <string>

#include "text/convert.h"

namespace store {

namespace {

using Load = SettingLoad;

// Sets the field from its stored text. Only a non-empty password goes
// through the protector, so the defaults need none.
class FieldFromText {
 public:
  // Keeps references, so the settings, the table entry and the stored text must outlive the
  // object; callers use it as a temporary within one visit. The protector may be null only while
  // no Secret field receives non-empty text, so a Secret with a non-empty default would break the
  // Settings constructor.
  FieldFromText(Settings& settings, const SettingInfo& info, const std::string& stored,
                SecretProtector* protector)
      : settings_(settings), info_(info), stored_(stored), protector_(protector) {}

  void operator()(bool Settings::*field) const {
    // With onUnlessOff, anything but the exact off text counts as on: for livespelling (off is
    // "0"), both "-1" and "1" read as true. Otherwise only the exact on text does.
    settings_.*field = info_.onUnlessOff ? stored_ != info_.off : stored_ == info_.on;
  }
  void operator()(int Settings::*field) const {
    try {
      settings_.*field = text::StrToInt(stored_);
    } catch (const text::ConversionError&) {
      // An unreadable number costs only that one setting: "abc" in NumClips gives 10 and the load
      // goes on, with the row still holding "abc". The default itself must convert, because an
      // exception thrown here is not caught again.
      settings_.*field = text::StrToInt(info_.defaultText);  // written from outside
    }
  }
  void operator()(std::string Settings::*field) const { settings_.*field = stored_; }
  void operator()(Secret Settings::*field) const {
    Secret& secret = settings_.*field;
    secret = Secret();
    if (stored_.empty()) return;
    secret.clear = protector_->Unprotect(stored_);
    // Text not in protected form was stored in the clear, and marking it so makes the next
    // SaveSettings protect it. Protected text that Unprotect hands back unchanged counts as a
    // failure to read it.
    if (!protector_->IsProtectedForm(stored_)) {
      secret.state = SecretState::Clear;
    } else if (secret.clear == stored_) {
      secret.clear.clear();  // never the protected bytes as a password
      secret.state = SecretState::Unreadable;
    }
  }

 private:
  Settings& settings_;
  const SettingInfo& info_;
  const std::string& stored_;
  SecretProtector* protector_;
};

// The stored text of a field's value.
class TextOfField {
 public:
  TextOfField(const Settings& settings, const SettingInfo& info, SecretProtector* protector)
      : settings_(settings), info_(info), protector_(protector) {}

  std::string operator()(bool Settings::*field) const {
    return settings_.*field ? info_.on : info_.off;
  }
  std::string operator()(int Settings::*field) const { return std::to_string(settings_.*field); }
  std::string operator()(std::string Settings::*field) const { return settings_.*field; }
  std::string operator()(Secret Settings::*field) const {
    const std::string& clear = (settings_.*field).clear;
    // An empty password is stored as "" without calling the protector, which matches the early
    // return when it is read.
    return clear.empty() ? std::string() : protector_->Protect(clear);
  }

 private:
  const Settings& settings_;
  const SettingInfo& info_;
  SecretProtector* protector_;
};

template <typename T>
bool Differs(T Settings::*field, const Settings& loaded, const Settings& edited) {
  // Serves the plain field types; for a Secret, overload resolution prefers the non-template
  // function below.
  return loaded.*field != edited.*field;
}

// A password read in the clear is written again, protected this time.
bool Differs(Secret Settings::*field, const Settings& loaded, const Settings& edited) {
  const Secret& before = loaded.*field;
  // The second condition holds even when the user changed nothing. An Unreadable password left
  // alone compares equal instead, so its protected text stays in the row rather than being
  // overwritten with "".
  return before != edited.*field || (before.state == SecretState::Clear && !before.clear.empty());
}

bool Differs(const SettingInfo& info, const Settings& loaded, const Settings& edited) {
  return std::visit([&](auto field) { return Differs(field, loaded, edited); }, info.field);
}

int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

}  // namespace

// Defaults, loading, saving and WriteFlag all walk this table, so a setting without an entry here
// is neither read nor written. Entries are loaded in table order.
const std::vector<SettingInfo>& SettingTable() {
  // Built on first use: a Settings made during static start-up needs it.
  static const std::vector<SettingInfo> table = {
      // Numbers and fonts first: a number that does not convert stops the
      // load, and the values read before it stay stored.
      {"NumClips", &Settings::numClips, "10", Load::StoreDefault},
      {"NumBaks", &Settings::numBaks, "3", Load::StoreDefault},
      {"DblClick", &Settings::dblClick, "1", Load::StoreDefault},
      {"CommentSize", &Settings::commentSize, "10", Load::StoreDefault},
      {"DefSize", &Settings::defSize, "10", Load::StoreDefault},
      {"SizeClipListFont", &Settings::sizeClipListFont, "8", Load::StoreDefault},
      {"SizeCatFont", &Settings::sizeCatFont, "8", Load::StoreDefault},
      {"TextSize", &Settings::textSize, "20480", Load::UseDefault},
      {"ImageSize", &Settings::imageSize, "512000", Load::UseDefault},
      {"StartMin", &Settings::startMin, "0", Load::StoreDefault},
      {"WinStart", &Settings::winStart, "0", Load::StoreDefault},
      {"CloseButton", &Settings::closeButton, "1", Load::StoreDefault},
      {"CommentFont", &Settings::commentFont, "Arial", Load::StoreDefault},
      {"DefFont", &Settings::defFont, "Arial", Load::StoreDefault},
      {"ClipListFont", &Settings::clipListFont, "Arial", Load::StoreDefault},
      {"CatFont", &Settings::catFont, "Arial", Load::StoreDefault},
      {"SaveWhen", &Settings::saveWhen, "1", Load::StoreDefault},

      // Internet. "URLLaunch" gets its row even when the internal browser is
      // missing; the program then opens links outside all the same.
      {"URLLaunch", &Settings::urlLaunch, "0", Load::StoreDefault},
      {"URLColor", &Settings::urlColor, "16711680", Load::StoreDefault},
      {"CacheSize", &Settings::cacheSize, "100", Load::StoreDefault},
      {"email", &Settings::email, "", Load::UseDefault},
      {"smtpserver", &Settings::smtpServer, "", Load::UseDefault},
      {"smtpuser", &Settings::smtpUser, "", Load::UseDefault},
      {"smtppass", &Settings::smtpPass, "", Load::UseDefault},
      {"delicious", &Settings::delicious, "", Load::UseDefault},
      {"AutoExpand", &Settings::autoExpand, "", Load::UseDefault, "True", "False"},

      {"DirectPaste", &Settings::directPaste, "0", Load::StoreNormalised},
      {"CaptureOff", &Settings::captureOff, "0", Load::StoreNormalised},
      {"WordWrap", &Settings::wordWrap, "1", Load::UseDefault},

      {"AltIE", &Settings::altIE, "", Load::UseDefault},
      {"Backup", &Settings::backup, "", Load::UseDefault},
      {"DisableURLs", &Settings::disableURLs, "", Load::UseDefault},
      {"PastePicker", &Settings::pastePicker, "", Load::UseDefault},
      {"PPickerHK", &Settings::ppickerHK, "", Load::UseDefault},
      {"ShowTrash", &Settings::showTrash, "", Load::UseDefault},
      {"PlayWav", &Settings::playWav, "", Load::UseDefault},
      {"WavFile", &Settings::wavFile, "", Load::UseDefault},
      {"ExpandOnStart", &Settings::expandOnStart, "", Load::UseDefault, "True", "False"},
      {"ImageScale", &Settings::imageScale, "", Load::UseDefault},
      {"IgnoreText", &Settings::ignoreText, "", Load::UseDefault},
      {"IgnoreImage", &Settings::ignoreImage, "", Load::UseDefault},
      {"IgnoreHDROPS", &Settings::ignoreHDROPS, "", Load::UseDefault},
      // On unless switched off, as they were before the switch existed.
      {"AltUpDown", &Settings::altUpDown, "1", Load::UseDefault, "1", "0", true},
      // Live spell checking is on unless switched off.
      {"livespelling", &Settings::liveSpelling, "-1", Load::UseDefault, "-1", "0", true},
  };
  return table;
}

// Takes the defaults from the same texts that loading falls back on, so a fresh object and a load
// from an empty store agree, apart from the browser override of urlLaunch.
Settings::Settings() {
  for (const SettingInfo& info : SettingTable()) {
    std::visit(FieldFromText(*this, info, info.defaultText, nullptr), info.field);
  }
}

// Opens no savepoint of its own, so unless the caller holds one, rows written before an error stay
// written.
Settings LoadSettingValues(Database& db, SecretProtector& protector, bool browserAvailable) {
  Settings s;
  for (const SettingInfo& info : SettingTable()) {
    std::string stored = ReadSetting(db, info.name);
    // A missing row, a NULL and an empty value look alike here. A CommentFont saved as ""
    // therefore comes back as "Arial" at the next load, and the row is rewritten with it.
    if (stored.empty()) {
      stored = info.defaultText;
      if (info.load == Load::StoreDefault) WriteSetting(db, info.name, stored);
    }
    std::visit(FieldFromText(s, info, stored, &protector), info.field);
    if (info.load == Load::StoreNormalised) {
      // Written on each load, even when the text is already in the form TextOfField gives.
      WriteSetting(db, info.name, std::visit(TextOfField(s, info, &protector), info.field));
    }
  }
  // Only the object changes; the URLLaunch row keeps the user's choice for when the browser is
  // available. Saving does not disturb it as long as loaded and edited both hold 0.
  if (!browserAvailable) s.urlLaunch = 0;
  return s;
}

// Nothing is written here. Numbers with a range move to its nearest end, while values from a fixed
// set go back to their default: a dblClick of 3 becomes 1.
void ClampSettings(Settings& s, const FontCheck& fontInstalled) {
  const Settings defaults;
  s.numClips = Clamp(s.numClips, kMinNumClips, kMaxNumClips);
  s.numBaks = Clamp(s.numBaks, kMinNumBaks, kMaxNumBaks);
  for (int Settings::*size : {&Settings::commentSize, &Settings::defSize,
                              &Settings::sizeClipListFont, &Settings::sizeCatFont})
    s.*size = Clamp(s.*size, kMinFontSize, kMaxFontSize);
  // A limit of nothing would skip every clip.
  if (s.textSize <= 0) s.textSize = defaults.textSize;
  if (s.imageSize <= 0) s.imageSize = defaults.imageSize;
  if (s.dblClick != 1 && s.dblClick != 2) s.dblClick = defaults.dblClick;
  if (s.urlLaunch != 0 && s.urlLaunch != 1) s.urlLaunch = defaults.urlLaunch;
  // Colours must fit in 24 bits, 0 to 16777215; anything outside becomes the default 16711680.
  if (s.urlColor < 0 || s.urlColor > 0xFFFFFF) s.urlColor = defaults.urlColor;
  if (s.imageScale != "" && s.imageScale != "0" && s.imageScale != "1" && s.imageScale != "2")
    s.imageScale = defaults.imageScale;
  // Without a font check the names stay as loaded.
  if (!fontInstalled) return;
  for (std::string Settings::*font : {&Settings::commentFont, &Settings::defFont,
                                      &Settings::clipListFont, &Settings::catFont}) {
    // The replacement is not checked in turn, so the default font is used even if it is not
    // installed.
    if (!fontInstalled(s.*font)) s.*font = defaults.*font;
  }
}

// `loaded` must be the values the edit started from, since a row is written only where the two
// differ. Rows the user left alone keep whatever the store holds by then.
void SaveSettings(Database& db, SecretProtector& protector, const Settings& loaded,
                  const Settings& edited) {
  Savepoint change(db);
  for (const SettingInfo& info : SettingTable()) {
    if (!Differs(info, loaded, edited)) continue;
    // If protecting or writing fails, the exception leaves the scope before Commit and the rows
    // already written are undone.
    WriteSetting(db, info.name, std::visit(TextOfField(edited, info, &protector), info.field));
  }
  change.Commit();
}

// Writes a single row at once and leaves any Settings object in memory as it was, so the caller
// must update its own copy.
void WriteFlag(Database& db, bool Settings::*flag, bool on) {
  for (const SettingInfo& info : SettingTable()) {
    // Null for entries of another field type, which must be ruled out before the member pointers
    // are compared.
    const auto* field = std::get_if<bool Settings::*>(&info.field);
    if (field && *field == flag) {
      WriteSetting(db, info.name, on ? info.on : info.off);
      return;
    }
  }
  throw std::logic_error("WriteFlag: the flag is not in the settings table");
}

}  // namespace store
