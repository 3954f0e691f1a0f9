/*
 * Keeps the commands by id and asks their callbacks for the state whenever it is needed. Run
 * applies the same Enabled test that greys menu items, then calls the action and lets the
 * registered views update themselves.
 */
#include "ui/command_table.h"

#include <commctrl.h>

#include <stdexcept>
#include <string>

namespace ui {

void CommandTable::Add(Command command) {
  if (!command.run) throw std::logic_error("Command without action: " + std::to_string(command.id));
  const int id = command.id;
  // emplace leaves an existing entry untouched, so the first registration stays in force when this
  // throws.
  if (!commands_.emplace(id, std::move(command)).second)
    throw std::logic_error("Command registered twice: " + std::to_string(id));
}

const Command* CommandTable::Find(int id) const {
  const auto it = commands_.find(id);
  return it == commands_.end() ? nullptr : &it->second;
}

bool CommandTable::Enabled(int id) const {
  const Command* command = Find(id);
  return command && (!command->enabled || command->enabled());
}

bool CommandTable::Checked(int id) const {
  const Command* command = Find(id);
  return command && command->checked && command->checked();
}

bool CommandTable::Run(int id) {
  // Passing this test also proves that the id is registered, so at() below finds it.
  if (!Enabled(id)) return false;
  // A copy: the action may not outlive a change of the table it runs from.
  const std::function<void()> run = commands_.at(id).run;
  // An exception from the action goes to the caller and skips Refresh.
  run();
  Refresh();
  return true;
}

void CommandTable::ShowIn(HMENU menu) const {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE;
    // Items are read and set by position, so the loop also meets separators and sub-menus, which
    // carry no command.
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) continue;
    if (info.fType & MFT_SEPARATOR) continue;
    if (info.hSubMenu) {
      ShowIn(info.hSubMenu);
      continue;
    }
    const int id = static_cast<int>(info.wID);
    const UINT position = static_cast<UINT>(i);
    EnableMenuItem(menu, position, MF_BYPOSITION | (Enabled(id) ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(menu, position, MF_BYPOSITION | (Checked(id) ? MF_CHECKED : MF_UNCHECKED));
  }
}

void CommandTable::ShowIn(HWND toolbar, const std::vector<int>& ids) const {
  // The low word of the last argument is the new state, the id names the button.
  for (int id : ids) SendMessageW(toolbar, TB_ENABLEBUTTON, id, MAKELONG(Enabled(id), 0));
}

void CommandTable::AddView(std::function<void()> view) { views_.push_back(std::move(view)); }

void CommandTable::Refresh() const {
  // Views run in the order they were added. A view must not call AddView or Refresh: the first can
  // invalidate this loop, the second would recurse without end.
  for (const auto& view : views_) view();
}

}  // namespace ui
