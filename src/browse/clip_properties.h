// The decisions of the clip properties dialog: which list items stand for a
// stored hotkey value and back, which hotkey controls are enabled, the texts
// of the Details tab, and the save with its checks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "browse/clip_list.h"
#include "store/clip_repository.h"
#include "store/database.h"

namespace browse {

// cboSysKeys: the six modifier choices (a value's digit is its position
// plus one), then the function keys.
extern const std::array<const char*, 18> kSysKeyItems;
// cboHotKey: the keys a modifier choice goes with.
extern const std::array<const char*, 36> kHotKeyItems;

constexpr int kModifierItems = 6;
inline bool IsFunctionKeyItem(int sysKey) { return sysKey >= kModifierItems; }

// The hotkey group's choice; -1 is a list without a selection.
struct HotkeyChoice {
  bool assigned = false;  // chkHotKey
  int sysKey = -1;
  int key = -1;
};

// The choice that shows a stored HotkeyChars value. A value the dialog
// never writes shows its modifier with no key, or nothing at all.
HotkeyChoice HotkeyChoiceFromChars(std::string_view hotkeyChars);

// The value to store: "" when no hotkey is assigned, "1A" ... "6Z", "F1" ...
// "F12". nullopt when the choice names no key (a modifier without a key).
std::optional<std::string> HotkeyCharsFromChoice(const HotkeyChoice& choice);

// Which hotkey controls take input.
struct HotkeyGroupState {
  bool lists = false;     // cboSysKeys
  bool keyList = false;   // cboHotKey
  bool paste = false;     // chkPaste
  bool sendKeys = false;  // chkSendkeys: only a text clip can be typed
};
HotkeyGroupState HotkeyGroup(const HotkeyChoice& choice, std::string_view clipType);

// HotkeyAction: 2 types the text, 1 pastes, 0 only copies.
int HotkeyActionOf(bool paste, bool sendKeys);

// The Details tab's labels.
std::string TypeLabel(std::string_view type);
std::string SizeLabel(std::string_view size);
// The kind icon, drawn as the list's row icons are. Unlike the list, the
// kind comes first: only a text clip shows its address as a link icon.
RowIcon KindIcon(std::string_view type, std::string_view url);

// What the dialog holds when Save is pressed.
struct PropertiesForm {
  std::string name;
  std::string window;
  std::string url;
  std::string notes;
  HotkeyChoice hotkey;
  bool paste = false;
  bool sendKeys = false;
};

enum class SaveResult {
  Saved,
  NoKeyChosen,  // a modifier without a key: nothing stored
  HotkeyInUse,  // another clip has the value: nothing stored
};

// Stores the form as the clip's properties, texts as typed. A store error
// throws and stores nothing.
SaveResult SaveClipProperties(store::Database& db, std::int64_t clipId, const PropertiesForm& form);

// What the user is told when the keys of the clip's saved hotkey could not
// be registered.
std::string HotkeyTakenMessage(std::string_view hotkeyChars);

}  // namespace browse
