// The user's options as the SETTINGS table keeps them: one table of every
// setting (stored name, type, default, how it loads, the stored texts of a
// flag), the values in memory in typed form, the load and one writer.
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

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
  // Whether a stored text is in the protected form (so that a value which
  // comes back unchanged from Unprotect did not unprotect).
  virtual bool IsProtectedForm(const std::string& /*stored*/) const { return false; }
};

// How a password's stored text read.
enum class SecretState {
  Protected,   // empty, or protected and made clear
  Clear,       // stored in the clear earlier: protected at the next write
  Unreadable,  // protected, but not for this user or machine, or damaged: held empty
};

// A password: clear text in memory only, stored protected.
struct Secret {
  std::string clear;
  SecretState state = SecretState::Protected;
  bool operator==(const Secret& other) const { return clear == other.clear; }
  bool operator!=(const Secret& other) const { return clear != other.clear; }
};

// Every setting's value; the field names follow the setting names. A new
// Settings holds the defaults of the table.
struct Settings {
  Settings();

  // General
  int numClips{};            // "NumClips": clips in the tray clip menu
  bool pastePicker{};        // "PastePicker"
  std::string ppickerHK;     // "PPickerHK": the PastePicker shortcut text
  bool showTrash{};          // "ShowTrash"
  int dblClick{};            // "DblClick": 1 opens the properties, 2 copies
  bool playWav{};            // "PlayWav"
  std::string wavFile;       // "WavFile"
  bool startMin{};           // "StartMin"
  bool winStart{};           // "WinStart"
  bool closeButton{};        // "CloseButton": the close button minimises
  bool backup{};             // "Backup": copy the store on exit
  int numBaks{};             // "NumBaks"
  bool ignoreHDROPS{};       // "IgnoreHDROPS"
  bool altUpDown{};          // "AltUpDown": Alt+Up/Alt+Down copy the previous/next clip
  bool liveSpelling{};       // "livespelling"

  // Appearance
  std::string commentFont;   // "CommentFont"
  int commentSize{};         // "CommentSize"
  std::string defFont;       // "DefFont"
  int defSize{};             // "DefSize"
  std::string clipListFont;  // "ClipListFont"
  int sizeClipListFont{};    // "SizeClipListFont"
  std::string catFont;       // "CatFont"
  int sizeCatFont{};         // "SizeCatFont"
  bool disableURLs{};        // "DisableURLs"
  int urlColor{};            // "URLColor": red in the lowest byte
  bool autoExpand{};         // "AutoExpand"
  bool expandOnStart{};      // "ExpandOnStart"
  std::string imageScale;    // "ImageScale": "", "0", "1" or "2"

  // Internet
  int urlLaunch{};           // "URLLaunch"; 0 whenever the browser is missing
  std::string altIE;         // "AltIE"
  std::string email;         // "email"
  std::string smtpServer;    // "smtpserver"
  std::string smtpUser;      // "smtpuser"
  Secret smtpPass;           // "smtppass"
  std::string delicious;     // "delicious"

  // Advanced
  bool ignoreText{};         // "IgnoreText"
  int textSize{};            // "TextSize", bytes
  bool ignoreImage{};        // "IgnoreImage"
  int imageSize{};           // "ImageSize", bytes

  // Menu toggles
  bool directPaste{};        // "DirectPaste"
  bool captureOff{};         // "CaptureOff"
  bool wordWrap{};           // "WordWrap"

  // Rows the store keeps for other tools; nothing here reads them.
  std::string saveWhen;      // "SaveWhen"
  std::string cacheSize;     // "CacheSize"
};

enum class SettingLoad {
  StoreDefault,     // a missing or empty value takes the default, which is written back
  UseDefault,       // a missing or empty value takes the default; nothing is written
  StoreNormalised,  // a flag: read as on or off, and that written back in its clean form
};

// The field of a setting; its type is the setting's type.
using SettingField = std::variant<bool Settings::*, int Settings::*, std::string Settings::*,
                                  Secret Settings::*>;

struct SettingInfo {
  const char* name;         // SETTINGS.NAME, exactly
  SettingField field;
  const char* defaultText;  // the default in its stored form
  SettingLoad load;
  // Flags: the stored texts of on and off. A stored value is on when it is
  // the on text or, with onUnlessOff, when it is anything but the off text.
  const char* on = "1";
  const char* off = "0";
  bool onUnlessOff = false;
};

// Every setting, in the order the load reads them.
const std::vector<SettingInfo>& SettingTable();

// Reads every setting of the table in its order. A stored number that is not
// a number (it can only come from outside) takes its default; its row is
// left as it is. The password is made clear.
Settings LoadSettingValues(Database& db, SecretProtector& protector, bool browserAvailable);

// The values the program can work with: numbers outside their range are
// brought into it, codes that mean nothing and fonts that are not installed
// (when fontInstalled is given) take their defaults.
using FontCheck = std::function<bool(const std::string& face)>;
void ClampSettings(Settings& settings, const FontCheck& fontInstalled);

// Lowest and highest counts of clips in the tray menu and of backups kept.
constexpr int kMinNumClips = 1, kMaxNumClips = 100;
constexpr int kMinNumBaks = 1, kMaxNumBaks = 100;
constexpr int kMinFontSize = 6, kMaxFontSize = 72;

// Writes every value of `edited` that differs from `loaded` (and a password
// still stored in the clear), each in its stored text (flags as their on or
// off text, the password protected), as one change: on an error nothing is
// written.
void SaveSettings(Database& db, SecretProtector& protector, const Settings& loaded,
                  const Settings& edited);

// Writes one flag at once, as the menu toggles do.
void WriteFlag(Database& db, bool Settings::*flag, bool on);

}  // namespace store
