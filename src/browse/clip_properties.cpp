/*
 * Translates between a clip's stored hotkey value and the positions selected in two lists, and
 * saves the form built on them. Loading turns the value into a HotkeyChoice, from which the
 * enabled controls follow; saving turns the choice back into a value, checks it against other
 * clips and only then writes. Both directions index the same two tables, so table order is part of
 * the stored format. The rest makes label texts, the kind icon and a message.
 */
#include "browse/clip_properties.h"

#include "browse/hotkey_text.h"
#include "store/clip_kind.h"

namespace browse {

// Position carries meaning: entries 0 to 5 are stored as digits 1 to 6, and function keys must
// start at kModifierItems. HotkeyDisplayText keeps its own table in the same order, so change both
// together.
const std::array<const char*, 18> kSysKeyItems{
    "CTRL-ALT", "SHIFT-ALT", "CTRL-SHIFT", "ALT", "CTRL", "SHIFT",
    "F1",       "F2",        "F3",         "F4",  "F5",   "F6",
    "F7",       "F8",        "F9",         "F10", "F11",  "F12"};

const std::array<const char*, 36> kHotKeyItems{
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R",
    "S", "T", "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};

namespace {

// The position of the item with that text, or -1.
template <std::size_t N>
int ItemIndex(const std::array<const char*, N>& items, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (text == items[i]) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

HotkeyChoice HotkeyChoiceFromChars(std::string_view hotkeyChars) {
  HotkeyChoice choice;
  if (hotkeyChars.empty()) return choice;
  choice.assigned = true;
  if (hotkeyChars.front() == 'F') {
    // The whole value must match an item, so "F1" and "F12" stay distinct and "F13" gives -1,
    // leaving the choice assigned but without a selection.
    const int item = ItemIndex(kSysKeyItems, hotkeyChars);
    // "F" with no valid number: the function key list shows nothing.
    if (IsFunctionKeyItem(item)) choice.sysKey = item;
    return choice;
  }
  const char modifier = hotkeyChars.front();
  // "30" gives sysKey 2 (CTRL-SHIFT) and then key 26, the item "0".
  if (modifier >= '1' && modifier <= '6') choice.sysKey = modifier - '1';
  if (choice.sysKey >= 0 && hotkeyChars.size() >= 2)
    choice.key = ItemIndex(kHotKeyItems, hotkeyChars.substr(1, 1));
  return choice;
}

std::optional<std::string> HotkeyCharsFromChoice(const HotkeyChoice& choice) {
  // An empty string is a valid value that clears the hotkey, whereas nullopt refuses the save.
  if (!choice.assigned) return std::string();
  if (choice.sysKey < 0 || choice.sysKey >= static_cast<int>(kSysKeyItems.size()))
    return std::nullopt;
  if (IsFunctionKeyItem(choice.sysKey)) return std::string(kSysKeyItems[choice.sysKey]);
  if (choice.key < 0 || choice.key >= static_cast<int>(kHotKeyItems.size())) return std::nullopt;
  return std::string(1, static_cast<char>('1' + choice.sysKey)) + kHotKeyItems[choice.key];
}

HotkeyGroupState HotkeyGroup(const HotkeyChoice& choice, std::string_view clipType) {
  HotkeyGroupState state;
  if (!choice.assigned) return state;
  state.lists = true;
  // With no modifier selected yet (-1) the key list is enabled too.
  state.keyList = !IsFunctionKeyItem(choice.sysKey);
  state.paste = true;
  const std::optional<store::ClipKind> kind = store::KindOfType(clipType);
  state.sendKeys = kind == store::ClipKind::Text || kind == store::ClipKind::Rtf;
  return state;
}

int HotkeyActionOf(bool paste, bool sendKeys) { return sendKeys ? 2 : paste ? 1 : 0; }

std::string TypeLabel(std::string_view type) {
  const std::string_view trimmed = TrimBlanks(type);
  if (trimmed == "Drop Files") return "Type : Drop File (Converts to Text if edited)";
  return "Type : " + std::string(trimmed);
}

std::string SizeLabel(std::string_view size) {
  return "Size : " + std::string(TrimBlanks(size)) + " (bytes)";
}

RowIcon KindIcon(std::string_view type, std::string_view url) {
  // An unrecognised type counts as text, so its address decides the icon.
  switch (store::KindOfType(type).value_or(store::ClipKind::Text)) {
    case store::ClipKind::Bitmap: return RowIcon::Image;
    case store::ClipKind::DropFiles: return RowIcon::FileList;
    case store::ClipKind::Metafile: return RowIcon::Metafile;
    default: return TrimBlanks(url).empty() ? RowIcon::Text : RowIcon::Web;
  }
}

SaveResult SaveClipProperties(store::Database& db, std::int64_t clipId,
                              const PropertiesForm& form) {
  const std::optional<std::string> chars = HotkeyCharsFromChoice(form.hotkey);
  if (!chars) return SaveResult::NoKeyChosen;
  // Clips without a hotkey all share the empty value, so it is exempt from the duplicate check.
  if (!chars->empty() && store::FindOtherClipWithHotkey(db, *chars, clipId))
    return SaveResult::HotkeyInUse;
  // Without a hotkey the action is stored as 0, whatever the two boxes hold.
  const int action = form.hotkey.assigned ? HotkeyActionOf(form.paste, form.sendKeys) : 0;
  store::UpdateClipProperties(db, clipId,
                              {form.name, form.window, form.url, form.notes, *chars, action});
  return SaveResult::Saved;
}

std::string HotkeyTakenMessage(std::string_view hotkeyChars) {
  std::string keys = HotkeyDisplayText(hotkeyChars);
  if (!keys.empty() && keys.back() == '-') keys.pop_back();  // "F5-"
  return "The HotKey " + keys +
         " could not be registered: another program, or another hotkey of Stashling, is "
         "using it. It is stored with the clip all the same; choose other keys in Properties "
         "to use the clip's hotkey now.";
}

}  // namespace browse
