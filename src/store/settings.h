// Every user option the main window holds in memory, loaded from the
// SETTINGS table with its default; defaults marked "stored" are written back
// when missing, so a first start leaves those rows in the store.
#pragma once

#include <string>

#include "store/database.h"

namespace store {

// Turns the stored form of the SMTP password back into clear text. The shell
// passes the per-user data protection of the platform; tests pass a fake.
class SecretProtector {
 public:
  virtual ~SecretProtector() = default;
  // Stored text for a clear password.
  virtual std::string Protect(const std::string& clear) = 0;
  // Clear password for a stored text. A value that is not in the protected
  // form (stored in the clear earlier) comes back unchanged.
  virtual std::string Unprotect(const std::string& stored) = 0;
};

// Numbers are converted; flags stay the stored text. Field names follow the
// setting names.
struct Settings {
  // General
  int numClips = 10;            // "NumClips", stored
  std::string pastePicker;      // "PastePicker"
  std::string ppickerHK;        // "PPickerHK"
  std::string showTrash;        // "ShowTrash"
  int dblClick = 1;             // "DblClick", stored
  std::string playWav;          // "PlayWav"
  std::string wavFile;          // "WavFile"
  std::string startMin = "0";   // "StartMin", stored
  std::string winStart = "0";   // "WinStart", stored
  std::string closeButton = "1";  // "CloseButton", stored
  std::string backup;           // "Backup"
  int numBaks = 3;              // "NumBaks", stored
  std::string ignoreHDROPS = "0";  // "IgnoreHDROPS", held as "1" or "0"
  std::string liveSpelling;     // "livespelling"; anything but "0" is on

  // Appearance
  std::string commentFont = "Arial";  // "CommentFont", stored
  int commentSize = 10;               // "CommentSize", stored
  std::string defFont = "Arial";      // "DefFont", stored
  int defSize = 10;                   // "DefSize", stored
  std::string clipListFont = "Arial";  // "ClipListFont", stored
  int sizeClipListFont = 8;            // "SizeClipListFont", stored
  std::string catFont = "Arial";       // "CatFont", stored
  int sizeCatFont = 8;                 // "SizeCatFont", stored
  std::string disableURLs;             // "DisableURLs"
  int urlColor = 16711680;             // "URLColor", stored
  std::string autoExpand;              // "AutoExpand", "True" is on
  std::string expandOnStart;           // "ExpandOnStart", "True" is on
  std::string imageScale;              // "ImageScale": "", "0", "1", "2"

  // Internet
  int urlLaunch = 0;           // "URLLaunch", stored; 0 without the browser
  std::string altIE;           // "AltIE"
  std::string email;           // "email"
  std::string smtpServer;      // "smtpserver"
  std::string smtpUser;        // "smtpuser"
  std::string smtpPass;        // "smtppass", clear text in memory only
  std::string delicious;       // "delicious"

  // Advanced
  std::string ignoreText;      // "IgnoreText"
  int textSize = 20480;        // "TextSize", default used, not stored
  std::string ignoreImage;     // "IgnoreImage"
  int imageSize = 512000;      // "ImageSize", default used, not stored

  // Menu toggles
  std::string directPaste = "0";  // "DirectPaste", normalised and stored
  std::string captureOff = "0";   // "CaptureOff", normalised and stored
  std::string wordWrap;           // "WordWrap", empty counts as on

  bool WordWrapOn() const { return wordWrap.empty() || wordWrap == "1"; }
  bool LiveSpellingOn() const { return liveSpelling != "0"; }
};

// Reads every setting with its default and stores the defaults marked as
// stored when missing ("SaveWhen" and "CacheSize" too). A stored number that
// is not a number throws text::ConversionError; the load stops there.
Settings LoadSettingValues(Database& db, SecretProtector& protector, bool browserAvailable);

}  // namespace store
