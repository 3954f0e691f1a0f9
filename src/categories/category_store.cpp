/*
 * Keeps a tree of clip categories in memory in step with three things in the database: the
 * category rows, the settings naming the default and Trash categories, and a serialized copy of
 * the tree. Load comes first: it works out the two special ids and takes the tree from the
 * serialized copy, or rebuilds it from the rows. The commands then share tree_, defaultId_ and
 * trashId_; they check a request before changing anything and finish a change by saving the
 * serialized tree. Deleting can be done at once, or split into a quick detach and a later removal
 * of the rows. The rest builds message texts and the RTF welcome document.
 */
#include "categories/category_store.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

#include "text/utf.h"

namespace categories {

namespace {

std::string Id(std::int64_t id) { return std::to_string(id); }

bool Contains(const std::vector<std::int64_t>& ids, std::int64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Trash, the first category and the user's own are all inserted through here, so they start with
// the same purge options.
std::int64_t InsertCategoryRow(store::Database& db, std::int64_t parentId,
                               const std::string& name) {
  return store::InsertCategory(db, parentId, name, kNewCategoryPurgeOpts);
}

// Depth first, a node before its children, so the first match in display order wins. The pointer
// leads into the given list and is good only while that list stays unchanged.
const TreeNode* FindIcon(const NodeList& nodes, NodeIcon icon) {
  for (const auto& node : nodes) {
    if (node.icon == icon) return &node;
    if (const TreeNode* found = FindIcon(node.children, icon)) return found;
  }
  return nullptr;
}

}  // namespace

// The whole text must be one decimal number: "12" gives 12 and "-3" gives -3, while "", " 12",
// "+12" and a number too large for 64 bits give nullopt.
std::optional<std::int64_t> ParseCategoryId(const std::string& text) {
  std::int64_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, value);
  // from_chars stops at the first character it cannot use without calling that an error, so "12a"
  // is caught only by comparing end with last.
  if (text.empty() || error != std::errc() || end != last) return std::nullopt;
  return value;
}

// For "Work" with sub-categories and one clip, the line after the fixed message reads: "Work" and
// its sub-categories: 1 clip will be deleted for good.
std::string DeleteWarningText(const std::string& name, std::int64_t clipCount,
                              bool hasSubcategories) {
  return std::string(kDeleteWarningMessage) + "\r\n\r\n\"" + name + "\"" +
         (hasSubcategories ? " and its sub-categories: " : ": ") + std::to_string(clipCount) +
         (clipCount == 1 ? " clip" : " clips") + " will be deleted for good.";
}

// Null means there is nothing to say: that covers Allowed as well as the refusals that stay
// silent.
const char* DeleteRefusalMessage(DeleteCheck check) {
  switch (check) {
    case DeleteCheck::DefaultInside:
      return kDefaultCategoryDeleteMessage;
    case DeleteCheck::TrashInside:
      return kTrashInsideDeleteMessage;
    default:
      return nullptr;
  }
}

// ---- Loading ----------------------------------------------------------------

void CategoryStore::Load() {
  // Everything from an earlier load is dropped first, so loading again starts from what the
  // database says now.
  tree_.clear();
  rebuilt_ = false;
  defaultId_ = 0;
  // A missing, malformed or zero setting ends up as 0, which stands for "no Trash known"
  // throughout the class.
  trashId_ = ParseCategoryId(store::ReadSetting(db_, kTrashCategorySetting)).value_or(0);
  // DefCat40 counts only when it names an existing row.
  if (auto id = ParseCategoryId(store::ReadSetting(db_, kDefaultCategorySetting))) {
    if (store::CategoryExists(db_, *id)) defaultId_ = *id;
  }

  // A store that lost TrashCat40 but kept its Trash row gets the row back,
  // rather than a second Trash.
  if (trashId_ == 0) FindTrashRow();

  // Without a valid default category the serialized tree is not even read; the rows rebuild it and
  // a default is picked there.
  if (defaultId_ != 0) {
    // The blob is only trusted when it reads back and shows the default
    // category; otherwise the rows rebuild the tree, so no clip is hidden.
    if (ReadTreeBlob() && FindNode(tree_, defaultId_)) {
      // No setting and no top-level row gave a Trash id, so the tree's own Trash node supplies it,
      // and the setting is written for the next load.
      if (trashId_ == 0) {
        if (const TreeNode* trash = FindIcon(tree_, NodeIcon::Trash); trash && trash->id != 0) {
          trashId_ = trash->id;
          store::WriteSetting(db_, kTrashCategorySetting, Id(trashId_));
        }
      }
      // The icons in the serialized tree may mark another default than the setting does; the
      // setting wins.
      ApplySpecialIcons(tree_);
      return;
    }
    // The default category stays what DefCat40 says.
    tree_.clear();
  }
  // The old serialized tree goes before the rebuild, which writes a new one once the tree is
  // complete.
  store::DeleteTreeBlob(db_);
  Rebuild();
}

// Only a top-level row with the Trash name counts, so a sub-category of that name is not taken for
// it. Without a match trashId_ stays 0 and Rebuild inserts a row.
void CategoryStore::FindTrashRow() {
  const std::optional<std::int64_t> trash = store::FindTopLevelCategory(db_, kTrashName);
  if (!trash) return;
  trashId_ = *trash;
  store::WriteSetting(db_, kTrashCategorySetting, Id(trashId_));
}

void CategoryStore::Rebuild() {
  TreeNode root = MakeNode(kRootName, 0, 0, NodeIcon::Root);
  root.expanded = true;
  tree_.clear();
  // The root has to be the first top-level node: it is the fallback parent, reached through
  // tree_.front(), both below and in NewCategory.
  tree_.push_back(std::move(root));

  // Trash is settled before the rows are read, so its row is among them and the count below can
  // tell a store with nothing but Trash.
  if (trashId_ == 0) {
    trashId_ = InsertCategoryRow(db_, 0, kTrashName);
    store::WriteSetting(db_, kTrashCategorySetting, Id(trashId_));
  }

  std::vector<store::CategoryRecord> rows = store::ReadCategories(db_);
  // Only Trash, or nothing at all: the store gets its first category.
  if (rows.size() < 2 && defaultId_ == 0) {
    defaultId_ = InsertCategoryRow(db_, 0, kRootName);
    store::WriteSetting(db_, kDefaultCategorySetting, Id(defaultId_));
    // Read again, or the category just inserted would be missing from the tree.
    rows = store::ReadCategories(db_);
  }

  for (const store::CategoryRecord& row : rows) {
    // Trash is added after the loop so that it comes last under the root. A category whose row
    // names Trash as its parent therefore finds no parent here and goes under the root.
    if (row.id == trashId_) continue;
    // A parent that comes later in the table is not in the tree yet; its
    // child then sits under the root.
    TreeNode* parent = FindNode(tree_, row.parentId);
    if (!parent) parent = &tree_.front();
    // With no default known, the first row that is not Trash becomes it. This must come before the
    // icon is chosen, or that row would get the normal one.
    if (defaultId_ == 0) {
      defaultId_ = row.id;
      store::WriteSetting(db_, kDefaultCategorySetting, Id(defaultId_));
    }
    const NodeIcon icon = row.id == defaultId_ ? NodeIcon::Default : NodeIcon::Normal;
    // The node keeps the parent id from its row even when it was placed under the root for want of
    // that parent; the row itself is not changed.
    parent->children.push_back(MakeNode(row.name, row.id, row.parentId, icon));
  }
  if (trashId_ != 0) {
    tree_.front().children.push_back(MakeNode(kTrashName, trashId_, 0, NodeIcon::Trash));
  }
  SaveTreeBlob();
  // Load clears this, so afterwards it tells whether the tree was made from the rows or read from
  // its serialized copy.
  rebuilt_ = true;
}

// Gives the default icon to the node with defaultId_ and takes it from any other node that had it.
// Root and Trash nodes keep their icons, but their children are still visited.
void CategoryStore::ApplySpecialIcons(NodeList& nodes) {
  for (auto& node : nodes) {
    if (node.icon != NodeIcon::Root && node.icon != NodeIcon::Trash) {
      if (node.id == defaultId_) {
        node.icon = NodeIcon::Default;
      } else if (node.icon == NodeIcon::Default) {
        node.icon = NodeIcon::Normal;
      }
    }
    ApplySpecialIcons(node.children);
  }
}

void CategoryStore::SaveTreeBlob() { store::WriteTreeBlob(db_, SerializeTree(tree_)); }

// tree_ is replaced only on success. A copy that reads back as an empty list counts as a failure,
// so Load rebuilds instead of showing nothing.
bool CategoryStore::ReadTreeBlob() {
  std::optional<store::Bytes> blob = store::ReadTreeBlob(db_);
  if (!blob) return false;
  std::optional<NodeList> tree = DeserializeTree(*blob);
  if (!tree || tree->empty()) return false;
  tree_ = std::move(*tree);
  return true;
}

// ---- Commands -----------------------------------------------------------------

std::optional<std::int64_t> CategoryStore::NewCategory(std::int64_t parentId,
                                                       const std::string& name) {
  // An unknown parent falls back to the first top-level node; in an empty tree the new category
  // becomes a top-level node itself.
  if (name.empty()) return std::nullopt;
  TreeNode* parent = FindNode(tree_, parentId);
  if (!parent && !tree_.empty()) parent = &tree_.front();
  // The row records the parent really used, not the one asked for: an unknown parent 99 in a
  // loaded tree gives a row under the root, with parent 0.
  const std::int64_t parentRowId = parent ? parent->id : 0;
  // The row comes first because the node needs the id the database gives it.
  const std::int64_t id = InsertCategoryRow(db_, parentRowId, name);
  TreeNode node = MakeNode(name, id, parentRowId, NodeIcon::Normal);
  if (parent) {
    parent->children.push_back(std::move(node));
  } else {
    tree_.push_back(std::move(node));
  }
  SaveTreeBlob();
  return id;
}

bool CategoryStore::Rename(std::int64_t id, const std::string& name) {
  TreeNode* node = FindNode(tree_, id);
  // Trash is recognised by id and by icon, so either is enough to refuse. Its name must not
  // change, since FindTrashRow looks the row up by it.
  if (name.empty() || !node || id == 0 || (trashId_ != 0 && id == trashId_) ||
      node->icon == NodeIcon::Root || node->icon == NodeIcon::Trash) {
    return false;
  }
  node->name = name;
  store::RenameCategory(db_, id, name);
  SaveTreeBlob();
  return true;
}

// Decides only, and changes nothing. The order matters: a subtree holding both the default
// category and Trash is reported as DefaultInside.
DeleteCheck CategoryStore::CheckDelete(std::int64_t id) const {
  const TreeNode* node = FindNode(tree_, id);
  if (!node) return DeleteCheck::NothingFocused;
  if (id == 0 || (trashId_ != 0 && id == trashId_) || node->icon == NodeIcon::Root ||
      node->icon == NodeIcon::Trash) {
    return DeleteCheck::Silent;
  }
  const std::vector<std::int64_t> ids = SubtreeIds(*node);
  // Ids and icons are both consulted, and a sign of the default category in either one refuses the
  // deletion.
  if ((defaultId_ != 0 && Contains(ids, defaultId_)) ||
      FindIcon(node->children, NodeIcon::Default) || node->icon == NodeIcon::Default) {
    return DeleteCheck::DefaultInside;
  }
  if ((trashId_ != 0 && Contains(ids, trashId_)) || FindIcon(node->children, NodeIcon::Trash)) {
    return DeleteCheck::TrashInside;
  }
  return DeleteCheck::Allowed;
}

std::int64_t CategoryStore::CountClipsInSubtree(std::int64_t id) {
  const TreeNode* node = FindNode(tree_, id);
  if (!node) return 0;
  std::int64_t count = 0;
  for (std::int64_t category : SubtreeIds(*node))
    count += store::CountClipsInCategory(db_, category);
  return count;
}

bool CategoryStore::Delete(std::int64_t id) {
  if (CheckDelete(id) != DeleteCheck::Allowed) return false;
  // FindNode cannot give null here, as CheckDelete has just found the node. The ids are gathered
  // while the node is still in the tree, before RemoveNode takes it out.
  store::DeleteCategoriesWithClips(db_, SubtreeIds(*FindNode(tree_, id)));
  RemoveNode(tree_, id);
  SaveTreeBlob();
  return true;
}

// The first half of a split deletion: the categories leave the tree and its serialized copy at
// once, while their rows and clips stay until DeleteRows gets the result. A Rebuild in between
// would bring them back from those rows.
std::optional<CategoryStore::DetachedCategories> CategoryStore::Detach(std::int64_t id) {
  if (CheckDelete(id) != DeleteCheck::Allowed) return std::nullopt;
  DetachedCategories detached;
  detached.categories = SubtreeIds(*FindNode(tree_, id));
  for (const std::int64_t category : detached.categories) {
    for (const std::int64_t clip : store::ReadClipIdsOfCategory(db_, category, false))
      detached.clips.push_back(clip);
  }
  RemoveNode(tree_, id);
  SaveTreeBlob();
  return detached;
}

// The second half of Detach. It works from the given database and list alone and leaves the tree
// as it is.
void CategoryStore::DeleteRows(store::Database& db, const DetachedCategories& detached) {
  // By category, not by the clips listed: a clip filed there since goes too
  // rather than stay in a category that no longer is.
  store::DeleteCategoriesWithClips(db, detached.categories);
}

bool CategoryStore::Move(std::int64_t draggedId, std::int64_t targetId) {
  if (!CanDropCategory(tree_, draggedId, targetId, trashId_)) return false;
  if (!MoveNode(tree_, draggedId, targetId)) return false;
  // Looked up only after MoveNode, so that the node is the one in its new place. Its parent text
  // must agree with the parent written to the row below.
  TreeNode* node = FindNode(tree_, draggedId);
  node->parentText = Id(targetId);
  // The moved category keeps what it is: the default keeps its open book
  // and Trash its bin.
  node->icon = IconFor(draggedId, defaultId_, trashId_);
  store::SetCategoryParent(db_, draggedId, targetId);
  SaveTreeBlob();
  return true;
}

SetDefaultOutcome CategoryStore::SetDefault(std::optional<std::int64_t> id) {
  // No id and an id that is not in the tree are treated alike.
  const TreeNode* node = id ? FindNode(tree_, *id) : nullptr;
  if (!node) return SetDefaultOutcome::NothingFocused;
  if (*id == 0 || (trashId_ != 0 && *id == trashId_) || node->icon == NodeIcon::Root ||
      node->icon == NodeIcon::Trash) {
    return SetDefaultOutcome::RootOrTrash;
  }
  // Written before the members change, so if the write throws, defaultId_ and the icons still show
  // the old default.
  store::WriteSetting(db_, kDefaultCategorySetting, Id(*id));
  defaultId_ = *id;
  ApplySpecialIcons(tree_);
  // Saved now, so the open book is where DefCat40 says even if the program
  // never reaches its next save.
  SaveTreeBlob();
  return SetDefaultOutcome::Done;
}

// ---- The welcome document ---------------------------------------------------

std::string RtfEscape(const std::string& utf8) {
  std::string out;
  const std::u16string units = text::Utf8ToUtf16(utf8);
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t c = units[i];
    switch (c) {
      case u'\\':
        out += "\\\\";
        break;
      case u'{':
        out += "\\{";
        break;
      case u'}':
        out += "\\}";
        break;
      case u'\t':
        // The space ends the control word and is not shown; without it a following letter would be
        // read as part of the word.
        out += "\\tab ";
        break;
      case u'\r':
        // CR LF is one line break, so its LF is skipped; a lone CR or LF gives one break as well.
        if (i + 1 < units.size() && units[i + 1] == u'\n') ++i;
        out += "\\line ";
        break;
      case u'\n':
        out += "\\line ";
        break;
      default:
        // Only printable ASCII goes out as it is. 0x7F fits neither branch and is dropped like the
        // other control characters.
        if (c >= 0x20 && c < 0x7F) {
          out += static_cast<char>(c);
        } else if (c >= 0x80) {
          // RTF takes the unit as a signed 16-bit number, then one fallback
          // character for readers that do not know \u.
          out += "\\u" + std::to_string(static_cast<std::int16_t>(c)) + "?";
        }
        // Other control characters have no place in a document.
    }
  }
  return out;
}

std::string WelcomeDocumentRtf() {
  static const char* const kParagraphs[] = {
      "Stashling keeps a copy of everything you copy to the clipboard. Each copy becomes a "
      "clip \u2014 a piece of text, a picture or a list of files \u2014 stored with the time it "
      "was taken and the window it came from. Every copy is recorded, so nothing is lost when "
      "you copy the next thing.",

      "Stashling has a built-in web browser. When you copy from a web page, Stashling remembers "
      "the address of the page, so you can go back to the source of a clip at any time and see "
      "where it came from.",

      "The pane on the left holds your categories, arranged as a tree much like the folders on "
      "your disk. New clips are filed in the default category, which is shown with an open "
      "book. The Categories menu creates, renames and deletes categories and makes another one "
      "the default; drag a category onto another to move it.",

      "The list at the top right shows the clips of the selected category, newest first, with "
      "columns for the name, the date, the size, the source window, the type and the web "
      "address. Click a column header to sort the list by that column, and click it again to "
      "reverse the order. Drag clips onto a category to file them there.",

      "Below the list the viewer shows the selected clip. Text can be edited right there: the "
      "toolbar above the editor offers fonts, colours, lists and more, and the Save button "
      "keeps your changes in the clip.",

      "The viewer has three tabs. \u201C" "Clip\u201D shows the clip itself, \u201C" "Comments"
      "\u201D holds the notes you keep with it, and \u201CWeb Browser\u201D shows the page the "
      "clip came from.",

      "Rules file your clips as they arrive. A rule looks at the text of a clip, the window it "
      "came from or its address, and can put the clip into a category of your choice, change "
      "its text or leave it out altogether.",

      "There is more to find: hotkeys that paste a clip wherever you type, a menu of your "
      "latest clips at the press of a key, a search through all clips, printing, saving, "
      "merging and e-mailing clips, and the Trash, which keeps deleted clips until you empty "
      "it.",

      "To learn more, open Help. To make Stashling work the way you like, choose Tools, then "
      "Options.",
  };

  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\\uc1"
      "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
      "{\\colortbl ;\\red31\\green73\\blue125;\\red0\\green0\\blue0;}"
      "{\\info{\\title " + RtfEscape(kWelcomeClipName) + "}}\r\n"
      "\\viewkind4\\pard\\sa240\\cf1\\b\\f0\\fs44 " + RtfEscape(kWelcomeClipName) +
      "\\b0\\par\r\n"
      "\\pard\\sb120\\sa120\\cf1\\b\\fs30 Overview\\b0\\par\r\n";
  for (const char* paragraph : kParagraphs) {
    // \pard drops the paragraph spacing set before it, but not the character formatting, so colour
    // and size are set again here.
    rtf += "\\pard\\sa160\\cf2\\fs20 " + RtfEscape(paragraph) + "\\par\r\n";
  }
  // Closes the group opened by {\rtf1; without it the document is incomplete.
  rtf += "}\r\n";
  return rtf;
}

}  // namespace categories
