// Spell checking of the clip editor EditView: "S&pell Check Clip" (the
// dialog of frm_spell_check.h walking the editor's text) and live spelling,
// which underlines the misspelt words in red while "livespelling" is on.
//
// The underline is an overlay: it is drawn on the editor after the editor
// paints (EM_POSFROMCHAR gives the places), never as character formatting,
// so the RTF the editor writes back to the clip never holds it. Live
// checking looks only at the lines in view, a short while after the last
// change or scroll, and asks the dictionary once per word.
//
// The dictionary opens at the first need. When it cannot be read, that is
// reported once and the editor goes on without spelling.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "text/spelling.h"

namespace store { struct Settings; }

namespace browse::win {

class ClipViewer;

// The personal word list, in the data folder.
constexpr char kPersonalWordsFile[] = "userwords.txt";
constexpr char kDictionaryMissing[] =
    "The spelling dictionary could not be read, so spell checking is off.";
constexpr char kSpellCheckComplete[] = "The spelling check is complete.";

class SpellCheck {
 public:
  using OpenSpeller = std::function<std::unique_ptr<text::Speller>()>;
  using FolderOf = std::function<std::string()>;

  // openSpeller gives the dictionary, or nullptr when it cannot be read;
  // dataFolder names the folder of the personal word list.
  SpellCheck(ClipViewer& viewer, const store::Settings& settings, FolderOf dataFolder,
             OpenSpeller openSpeller);
  ~SpellCheck();
  SpellCheck(const SpellCheck&) = delete;
  SpellCheck& operator=(const SpellCheck&) = delete;

  void ApplySettings();  // "livespelling" on or off
  // The editor was emptied for another clip: its underlines go.
  void EditorReset();
  // The editor's text changed: underlines after the change move with the
  // text until the next check.
  void EditorChanged();

  // "S&pell Check Clip": the dialog over the editor's whole text; the
  // changes are written back to the clip.
  void tbSpellClick();
  // False once the dictionary turned out to be unreadable.
  bool Available() const { return !unavailable_; }
  // Another dictionary from now on, opened at the next need.
  void UseDictionary(OpenSpeller openSpeller);
  // The Options dialog's "Options...": the dictionary and the added words;
  // after OK the word list is saved and checking starts again with it.
  void OptionsClick(HWND owner);

  // Live spelling: the ranges underlined now (editor positions).
  const std::vector<text::TextRange>& Underlined() const { return underlined_; }
  // Checks the lines in view at once instead of after the pause.
  void CheckVisibleNow();

 private:
  text::SpellChecker* Checker();  // nullptr without a dictionary
  std::string PersonalListPath() const;
  void SavePersonalList();
  void Schedule();
  void DrawUnderlines(HDC dc);
  bool Live() const;
  static LRESULT CALLBACK EditorProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR self);

  ClipViewer& viewer_;
  const store::Settings& settings_;
  FolderOf dataFolder_;
  OpenSpeller openSpeller_;
  std::unique_ptr<text::SpellChecker> checker_;
  bool unavailable_ = false;

  HWND editor_ = nullptr;
  std::vector<text::TextRange> underlined_;
  LONG checkedFirst_ = -1;  // the first visible character at the last check
  LONG textLength_ = 0;     // the editor's length at the last change
};

// The dictionary beside the program.
std::unique_ptr<text::Speller> OpenDictionaryBesideProgram();

}  // namespace browse::win
