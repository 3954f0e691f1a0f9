// The categories as the store keeps them: CATEGORIES rows, the DefCat40 and
// TrashCat40 settings and the tree blob in CATS, with the category commands
// that change them. The shell shows the tree and asks the questions; this
// class decides and writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "categories/category_tree.h"
#include "store/clip_repository.h"

namespace categories {

// The program's own texts around categories.
constexpr char kDefaultCategoryDeleteMessage[] =
    "This category is currently the default category.\r\n"
    "Please make another category the default before deleting this one.";
constexpr char kDeleteWarningMessage[] =
    "Warning - All items within this category will be deleted.\r\n"
    "Are you sure you want to continue?";
// Trash can be dragged below another category; deleting that category would
// take Trash and everything in it along.
constexpr char kTrashInsideDeleteMessage[] =
    "This category contains the Trash category.\r\n"
    "Please move Trash out of it before deleting this one.";
constexpr char kCannotBeDefaultMessage[] = "Root or trash category cannot be default category.";
constexpr char kNameTooLongMessage[] = "Category name cannot be longer than 38 characters.";
constexpr char kNoDefaultCategoryMessage[] =
    "You do not appear to have a default category, please create one.";
constexpr char kWelcomeClipName[] = "Welcome to Stashling";

constexpr char kDefaultCategorySetting[] = "DefCat40";
constexpr char kTrashCategorySetting[] = "TrashCat40";
constexpr char kNewCategoryPurgeOpts[] = "N00000";

// A decimal id as the settings hold it; nullopt for empty or malformed text.
std::optional<std::int64_t> ParseCategoryId(const std::string& text);

enum class DeleteCheck {
  Allowed,
  NothingFocused,   // no such node: nothing happens
  Silent,           // root or Trash: refused without a word
  DefaultInside,    // the default category is the node or lies below it
  TrashInside,      // Trash lies below the node
};

// The question before a category with clips is deleted:
// kDeleteWarningMessage, then the category's name and how many clips (its
// sub-categories' included) go for good with it.
std::string DeleteWarningText(const std::string& name, std::int64_t clipCount,
                              bool hasSubcategories);

// The message the shell shows for a refused delete; null when it shows none.
const char* DeleteRefusalMessage(DeleteCheck check);

enum class SetDefaultOutcome { Done, NothingFocused, RootOrTrash };

class CategoryStore {
 public:
  explicit CategoryStore(store::Database& db) : db_(db) {}
  CategoryStore(const CategoryStore&) = delete;
  CategoryStore& operator=(const CategoryStore&) = delete;

  // Reads DefCat40 and TrashCat40 and builds the tree: from the tree blob
  // when DefCat40 names an existing row and the blob reads back, otherwise
  // rebuilt from the CATEGORIES rows (creating Trash and a default category
  // when they are missing) and saved. Rebuilt() tells which; a rebuilt store
  // whose default category is empty gets the welcome clip from the shell.
  void Load();
  bool Rebuilt() const { return rebuilt_; }
  void ClearRebuilt() { rebuilt_ = false; }

  const NodeList& Tree() const { return tree_; }
  // Takes the tree as the control shows it (names, order, expanded states),
  // or the copy another window edited.
  void ReplaceTree(NodeList tree) { tree_ = std::move(tree); }

  std::int64_t DefaultId() const { return defaultId_; }  // 0: none
  std::int64_t TrashId() const { return trashId_; }      // 0: none

  // Writes the tree to CATS, replacing the one row.
  void SaveTreeBlob();
  // Loads the tree from CATS; false (tree unchanged) when there is no row
  // or it does not read back.
  bool ReadTreeBlob();

  // Inserts the row and adds the node as the last child of the first node
  // with parentId (the root when there is none). Returns the new id;
  // nullopt for an empty name.
  std::optional<std::int64_t> NewCategory(std::int64_t parentId, const std::string& name);

  // Renames the node and, when it has one, its row. False for the root,
  // Trash, an unknown id or an empty name.
  bool Rename(std::int64_t id, const std::string& name);

  DeleteCheck CheckDelete(std::int64_t id) const;
  // Clips filed in the category and in every category below it; the shell
  // asks DeleteWarningText when there is at least one.
  std::int64_t CountClipsInSubtree(std::int64_t id);
  // Deletes the category and every category below it: their rows, their
  // clips and the clips' payloads, then the nodes. False (nothing done) when
  // CheckDelete refuses.
  bool Delete(std::int64_t id);
  // The same in two steps, so that the rows can go off the window's thread:
  // the nodes now (the tree saved without them), then DeleteRows with what
  // this returns, on any connection. Nothing (nothing done) when CheckDelete
  // refuses.
  struct DetachedCategories {
    std::vector<std::int64_t> categories;  // the category and those below it
    std::vector<std::int64_t> clips;       // their clips as they are now
  };
  std::optional<DetachedCategories> Detach(std::int64_t id);
  static void DeleteRows(store::Database& db, const DetachedCategories& detached);

  // Moves the category to be the last child of the target when the drop
  // rules allow it; updates its ParentID. False when refused.
  bool Move(std::int64_t draggedId, std::int64_t targetId);

  // Files the clip in the category ("Move Last Clip ...").
  void MoveClip(std::int64_t clipId, std::int64_t categoryId) {
    store::MoveClipToCategory(db_, clipId, categoryId);
  }

  // Makes the category the default one (DefCat40 and the icons).
  SetDefaultOutcome SetDefault(std::optional<std::int64_t> id);

 private:
  void Rebuild();
  void FindTrashRow();
  void ApplySpecialIcons(NodeList& nodes);

  store::Database& db_;
  NodeList tree_;
  std::int64_t defaultId_ = 0;
  std::int64_t trashId_ = 0;
  bool rebuilt_ = false;
};

// The welcome clip's rich-text document: plain ASCII RTF, anything beyond
// ASCII written as \uN escapes.
std::string WelcomeDocumentRtf();

// Text for RTF: backslash and braces escaped, line breaks as \line, every
// character beyond ASCII as \uN? with a signed 16-bit N per UTF-16 unit.
std::string RtfEscape(const std::string& utf8);

}  // namespace categories
