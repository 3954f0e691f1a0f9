// The program's commands. Each part of the program registers the commands it
// carries out, with the model state that enables and checks them; menus and
// toolbars only show these states, computed when a menu opens and after each
// command, and never hold them.
//
// Each part numbers its commands in its own hundred (app 1000, clip list
// 1100, viewer 1200, categories 1300, paste 1400, capture 1500, output 1600,
// rules 1700, options 1800, search 1900), so that ids never meet.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace ui {

struct Command {
  Command(int id, std::function<void()> run, std::function<bool()> enabled = nullptr,
          std::function<bool()> checked = nullptr)
      : id(id), run(std::move(run)), enabled(std::move(enabled)), checked(std::move(checked)) {}

  int id;
  std::function<void()> run;
  std::function<bool()> enabled;  // empty: always enabled
  std::function<bool()> checked;  // empty: never checked
};

class CommandTable {
 public:
  // Throws std::logic_error for an id taken already or a command that does nothing.
  void Add(Command command);

  // An id nobody registered is neither enabled nor checked.
  bool Enabled(int id) const;
  bool Checked(int id) const;

  // Runs the command when it is registered and enabled, then refreshes the
  // views; false (and nothing done) otherwise. Menus, accelerators and
  // toolbars all come here, so a disabled command never runs.
  bool Run(int id);

  // Sets every item of the menu and of its sub-menus from the table.
  void ShowIn(HMENU menu) const;
  // Sets the enabled state of the toolbar's buttons with these ids.
  void ShowIn(HWND toolbar, const std::vector<int>& ids) const;

  // Views are the always-visible places that show command states (the
  // toolbars); Refresh shows the current states in all of them. Parts call it
  // when their model changes what a toolbar shows.
  void AddView(std::function<void()> view);
  void Refresh() const;

 private:
  const Command* Find(int id) const;

  std::map<int, Command> commands_;
  std::vector<std::function<void()>> views_;
};

}  // namespace ui
