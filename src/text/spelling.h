// Spell checking of the clip editor's text: the words of a text, the
// personal word list, and the interactive walk over the misspelt words.
// Positions are UTF-16 units of the text as the editor holds it (a
// paragraph end is one CR), so that a word found here selects the same
// characters in the editor. The dictionary itself sits behind Speller.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/editor_text.h"

namespace text {

// Longer runs of letters are no words a dictionary knows (Hunspell stops
// at 100 bytes of UTF-8, which 48 letters of two bytes stay under): they
// are passed over, not checked.
constexpr std::size_t kMaxWordUnits = 48;

struct SpellWord {
  TextRange range;
  std::string utf8;
};

// The words of the text: runs of letters (any script; an apostrophe
// between two letters belongs to the word), in order. A run holding a digit
// ("mp3", "2nd") or longer than kMaxWordUnits is no word.
std::vector<SpellWord> SplitWords(std::u16string_view text);
// The first word that starts at or after from.
std::optional<SpellWord> NextWord(std::u16string_view text, std::size_t from);

// The personal word list: one word a line, UTF-8, kept in the data folder.
class WordList {
 public:
  static WordList Parse(std::string_view file);  // CR LF or LF; blank lines skipped
  std::string Serialize() const;                 // sorted, CR LF after each word
  bool Contains(const std::string& word) const { return words_.count(word) > 0; }
  // False when the word was there already or is no word (empty, a line break).
  bool Add(const std::string& word);
  bool Remove(const std::string& word) { return words_.erase(word) > 0; }
  const std::set<std::string>& Words() const { return words_; }

 private:
  std::set<std::string> words_;
};

// A dictionary: Hunspell in the program, a fake in the tests.
class Speller {
 public:
  virtual ~Speller() = default;
  virtual bool Check(const std::string& word) = 0;
  virtual std::vector<std::string> Suggest(const std::string& word) = 0;
};

// The dictionary with the personal list and the words ignored in this
// session; remembers answers, since live checking asks for the same words
// again at every change.
class SpellChecker {
 public:
  SpellChecker(std::unique_ptr<Speller> speller, WordList personal);
  bool IsCorrect(const std::string& word);
  std::vector<std::string> Suggest(const std::string& word) { return speller_->Suggest(word); }
  void IgnoreAll(const std::string& word);
  // False when the word was in the list already.
  bool AddToPersonal(const std::string& word);
  const WordList& Personal() const { return personal_; }

 private:
  std::unique_ptr<Speller> speller_;
  WordList personal_;
  std::set<std::string> ignored_;
  std::unordered_map<std::string, bool> known_;
};

// The interactive check: from the start of the text to its end, one
// misspelt word at a time. Each answer that changes the text returns the
// edits the editor makes (ascending, positions of the text before them);
// the walk applies them to its own copy and goes on after the change.
class SpellWalk {
 public:
  SpellWalk(std::u16string text, SpellChecker& checker);

  // The misspelt word to answer; nullopt when the walk has reached the end.
  const std::optional<SpellWord>& Current() const { return current_; }
  std::vector<std::string> Suggestions();

  TextEdits Change(const std::string& replacement);
  // This word and every later one spelt the same way.
  TextEdits ChangeAll(const std::string& replacement);
  void Ignore();
  void IgnoreAll();
  void Add();  // to the personal list

  int Changes() const { return changes_; }

 private:
  void Apply(const TextEdits& edits);
  void Advance(std::size_t from);

  std::u16string text_;
  SpellChecker& checker_;
  std::optional<SpellWord> current_;
  int changes_ = 0;
};

}  // namespace text
