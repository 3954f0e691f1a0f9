/*
 * Registers and releases system-wide hotkeys on one window and turns the id of a WM_HOTKEY back
 * into its meaning. The ids are atoms, and 0 marks one that was not obtained or was already
 * dropped, so Register and Release both ignore it. Atom references taken with AddAtomW are given
 * back with DeleteAtom, through Release for the single ids and through hotKeyList_ for the clips.
 */
#include "paste/win/clip_hotkeys.h"

#include "paste/clip_hotkey.h"
#include "store/clip_repository.h"
#include "text/shortcut.h"
#include "text/win/wide.h"

namespace paste::win {

// Registration failures are not reported: a combination another program
// already holds simply stays inactive.
bool ClipHotkeys::Register(ATOM id, unsigned modifiers, int vk) const {
  return id != 0 && RegisterHotKey(window_, id, modifiers, static_cast<UINT>(vk));
}

void ClipHotkeys::Release(ATOM& id, bool deleteAtom) const {
  if (id == 0) return;
  UnregisterHotKey(window_, id);
  // When the atom is kept, the id stays set too, so the next registration reuses it instead of
  // taking a second reference.
  if (deleteAtom) {
    DeleteAtom(id);
    id = 0;
  }
}

ClipHotkeys::~ClipHotkeys() { ReleaseAll(true); }

void ClipHotkeys::RegisterFixedHotKeys() {
  prevClipId_ = AddAtomW(L"HPPrevClip");
  nextClipId_ = AddAtomW(L"HPNextClip");
  Register(prevClipId_, MOD_ALT, VK_UP);
  Register(nextClipId_, MOD_ALT, VK_DOWN);
}

void ClipHotkeys::RegisterClipHotKeys(store::Database& db) {
  UnregisterClipHotKeys();
  for (const store::ClipHotkey& clip : store::ReadClipHotkeys(db, kMaxHotKeys)) {
    // Clips with the same value share the atom, and so the hotkey id.
    const ATOM id = AddAtomW(Widen(clip.chars).c_str());
    // The entry is stored before the keys are worked out, so that its atom reference is given back
    // later even if no hotkey results.
    hotKeyList_.push_back({id, std::to_string(clip.clipId), clip.action});
    if (const auto keys = ClipHotkeyKeys(clip.chars, layout_))
      Register(id, keys->modifiers, keys->vk);
  }
}

void ClipHotkeys::UnregisterClipHotKeys() {
  // Two clips with the same value give two entries with one id. Atoms are reference-counted, so
  // one DeleteAtom per entry balances the AddAtomW calls.
  for (const MyHotKeyInfo& entry : hotKeyList_) {
    UnregisterHotKey(window_, entry.id);
    DeleteAtom(static_cast<ATOM>(entry.id));
  }
  hotKeyList_.clear();
}

bool ClipHotkeys::RegisterPastePickerHotKey(bool pastePickerOn, const std::string& shortcutText) {
  if (!pastePickerOn) return true;
  pastePickerShortcut_ = shortcutText;
  // One reference to the atom, so that the close really deletes it.
  if (pastePickerId_ == 0) pastePickerId_ = AddAtomW(L"STASHLINGCTRLV");
  const auto shortcut = text::ParseShortcut(shortcutText);
  if (!shortcut) return false;
  return Register(pastePickerId_,
           (shortcut->shift ? MOD_SHIFT : 0) | (shortcut->ctrl ? MOD_CONTROL : 0) |
               (shortcut->alt ? MOD_ALT : 0),
           shortcut->key);
}

void ClipHotkeys::UnregisterPastePickerHotKey() { Release(pastePickerId_, false); }

void ClipHotkeys::ReleaseAll(bool deletePastePickerAtom) {
  UnregisterClipHotKeys();
  Release(prevClipId_, true);
  Release(nextClipId_, true);
  Release(pastePickerId_, deletePastePickerAtom);
}

// entry is written only for Kind::Clip. It points into hotKeyList_, so it must not be kept across
// a change of the clip hotkeys.
ClipHotkeys::Kind ClipHotkeys::Find(int hotkeyId, const MyHotKeyInfo** entry) const {
  if (hotkeyId == 0) return Kind::None;
  if (hotkeyId == prevClipId_) return Kind::PrevClip;
  if (hotkeyId == nextClipId_) return Kind::NextClip;
  if (hotkeyId == pastePickerId_) return Kind::PastePicker;
  for (const MyHotKeyInfo& info : hotKeyList_) {
    if (info.id != hotkeyId) continue;
    if (entry) *entry = &info;
    return Kind::Clip;
  }
  return Kind::None;
}

}  // namespace paste::win
