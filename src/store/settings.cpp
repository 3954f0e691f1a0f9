#include "store/settings.h"

#include <string>

#include "text/convert.h"

namespace store {

namespace {

// A setting with a default that is written back when the store has none,
// so the store always shows the value the program works with.
std::string StoredText(Database& db, const char* name, const std::string& fallback) {
  std::string value = ReadSetting(db, name);
  if (value.empty()) {
    WriteSetting(db, name, fallback);
    return fallback;
  }
  return value;
}

int StoredNumber(Database& db, const char* name, int fallback) {
  const std::string value = ReadSetting(db, name);
  if (value.empty()) {
    WriteSetting(db, name, std::to_string(fallback));
    return fallback;
  }
  return text::StrToInt(value);
}

// A number whose default is used but never written.
int Number(Database& db, const char* name, int fallback) {
  const std::string value = ReadSetting(db, name);
  return value.empty() ? fallback : text::StrToInt(value);
}

std::string OneOrZero(const std::string& value) { return value == "1" ? "1" : "0"; }

// Menu toggles: anything but "1" is off, and the clean value is stored.
std::string NormalisedFlag(Database& db, const char* name) {
  const std::string value = OneOrZero(ReadSetting(db, name));
  WriteSetting(db, name, value);
  return value;
}

}  // namespace

Settings LoadSettingValues(Database& db, SecretProtector& protector, bool browserAvailable) {
  Settings s;

  // Numbers and fonts first: a number that does not convert stops the load,
  // and the values read before it stay stored.
  s.numClips = StoredNumber(db, "NumClips", s.numClips);
  s.numBaks = StoredNumber(db, "NumBaks", s.numBaks);
  s.dblClick = StoredNumber(db, "DblClick", s.dblClick);
  s.commentSize = StoredNumber(db, "CommentSize", s.commentSize);
  s.defSize = StoredNumber(db, "DefSize", s.defSize);
  s.sizeClipListFont = StoredNumber(db, "SizeClipListFont", s.sizeClipListFont);
  s.sizeCatFont = StoredNumber(db, "SizeCatFont", s.sizeCatFont);
  s.textSize = Number(db, "TextSize", s.textSize);
  s.imageSize = Number(db, "ImageSize", s.imageSize);
  s.startMin = StoredText(db, "StartMin", s.startMin);
  s.winStart = StoredText(db, "WinStart", s.winStart);
  s.closeButton = StoredText(db, "CloseButton", s.closeButton);
  s.commentFont = StoredText(db, "CommentFont", s.commentFont);
  s.defFont = StoredText(db, "DefFont", s.defFont);
  s.clipListFont = StoredText(db, "ClipListFont", s.clipListFont);
  s.catFont = StoredText(db, "CatFont", s.catFont);
  // Nothing reads "SaveWhen" or "CacheSize"; their rows are still written so
  // the store keeps the shape other tools expect.
  StoredText(db, "SaveWhen", "1");

  // Internet. The row gets its default even when the internal browser is
  // missing, but the program then always opens links outside.
  s.urlLaunch = StoredNumber(db, "URLLaunch", s.urlLaunch);
  if (!browserAvailable) s.urlLaunch = 0;
  s.urlColor = StoredNumber(db, "URLColor", s.urlColor);
  StoredText(db, "CacheSize", "100");
  s.email = ReadSetting(db, "email");
  s.smtpServer = ReadSetting(db, "smtpserver");
  s.smtpUser = ReadSetting(db, "smtpuser");
  const std::string storedPass = ReadSetting(db, "smtppass");
  s.smtpPass = storedPass.empty() ? std::string() : protector.Unprotect(storedPass);
  s.delicious = ReadSetting(db, "delicious");
  s.autoExpand = ReadSetting(db, "AutoExpand");

  s.directPaste = NormalisedFlag(db, "DirectPaste");
  s.captureOff = NormalisedFlag(db, "CaptureOff");
  s.wordWrap = ReadSetting(db, "WordWrap");

  s.altIE = ReadSetting(db, "AltIE");
  s.backup = ReadSetting(db, "Backup");
  s.disableURLs = ReadSetting(db, "DisableURLs");
  s.pastePicker = ReadSetting(db, "PastePicker");
  s.ppickerHK = ReadSetting(db, "PPickerHK");
  s.showTrash = ReadSetting(db, "ShowTrash");
  s.playWav = ReadSetting(db, "PlayWav");
  s.wavFile = ReadSetting(db, "WavFile");
  s.expandOnStart = ReadSetting(db, "ExpandOnStart");
  s.imageScale = ReadSetting(db, "ImageScale");
  s.ignoreText = ReadSetting(db, "IgnoreText");
  s.ignoreImage = ReadSetting(db, "IgnoreImage");
  s.ignoreHDROPS = OneOrZero(ReadSetting(db, "IgnoreHDROPS"));
  s.liveSpelling = ReadSetting(db, "livespelling");
  return s;
}

}  // namespace store
