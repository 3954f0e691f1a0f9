// The text tools of the clip editor: case changes, Reformat with its
// one-step undo, and find and replace within the clip through the standard
// modeless find and replace dialogs. The core (text/case_tools.h,
// text/editor_text.h) decides what changes; this applies it to EditView in
// place, so that the formatting around a change stays.
//
// The dialogs send their notification (FindMessage()) to the viewer, which
// hands it to OnDialogNotification; the program's message loop passes its
// messages through TranslateDialogMessage so that the dialog's keys work.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <string>

#include "text/case_tools.h"
#include "text/editor_text.h"

namespace store { struct Settings; }

namespace browse::win {

class ClipViewer;

class TextTools {
 public:
  TextTools(ClipViewer& viewer, const store::Settings& settings);
  ~TextTools();  // closes an open dialog
  TextTools(const TextTools&) = delete;
  TextTools& operator=(const TextTools&) = delete;

  // The selection converted, or else the whole text, which becomes plain text.
  void ChangeCase(text::CaseChange change);
  // Squeezes blanks and joins continuation lines; the viewer keeps the
  // content from before for its pop-up Undo.
  void Reformat();

  // Open the find or the replace dialog at the main window's left + 15, top
  // + 90; replace starts from the editor's selected text.
  void mnuFindInClipClick();
  void mnuReplaceClick();
  HWND Dialog() const { return dialog_; }  // the open dialog; null when none

  // The registered message the dialogs notify their owner with.
  static UINT FindMessage();
  void OnDialogNotification(const FINDREPLACEW& request);
  // True when the message belonged to the open dialog and was handled.
  bool TranslateDialogMessage(MSG& msg);

  // The dialogs' buttons, which leave the focus in the dialog. The search
  // starts at the caret, or one after the start of a selection so that a
  // selected match is passed over. No match: "End of document reached." and
  // the caret to the start. A replacement is written back to the clip.
  bool FindNext(const std::string& what, const text::FindOptions& options);
  // Replaces the selection when it is a match, then finds the next one.
  void Replace(const std::string& what, const std::string& with,
               const text::FindOptions& options);
  // Replaces every match from the caret to the end, then reports the end.
  void ReplaceAll(const std::string& what, const std::string& with,
                  const text::FindOptions& options);

 private:
  void OpenDialog(bool replace);
  void ShowEditor();  // the Clip tab, and the focus to the editor
  void Replaced();    // the clip takes the replaced text
  bool Editable() const;
  void ReachedTheEnd();

  ClipViewer& viewer_;
  const store::Settings& settings_;
  HWND dialog_ = nullptr;
  bool replaceDialog_ = false;
  // The dialogs read and write these while they are open.
  FINDREPLACEW request_{};
  wchar_t findWhat_[256] = {};
  wchar_t replaceWith_[256] = {};
};

}  // namespace browse::win
