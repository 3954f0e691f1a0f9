#include "output/win/save_commands.h"

#include <commctrl.h>

#include <utility>

#include "browse/clip_list.h"
#include "browse/viewer.h"
#include "browse/win/clip_list_commands.h"
#include "browse/win/clip_viewer.h"
#include "capture/win/capture.h"
#include "output/win/ansi_code_page.h"
#include "output/win/output_commands.h"
#include "output/win/picture_files.h"
#include "platform/win/file_system.h"
#include "store/clip_kind.h"
#include "text/rtf.h"
#include "text/utf.h"
#include "text/win/wide.h"
#include "ui/command_table.h"
#include "ui/dialogs.h"
#include "ui/file_dialogs.h"
#include "ui/rich_edit.h"
#include "ui/wait_cursor.h"

namespace output::win {
namespace {

void Tell(HWND owner, const std::string& text, UINT icon) {
  ui::ShowMessage(owner, text, "Stashling", MB_OK | icon);
}

std::string AsString(const store::Bytes& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

// The callers here ignore the result, because the user has already been told when it returns
// false.
bool WriteSavedFile(HWND owner, const std::string& path, std::string_view bytes) {
  platform::win::WinFileSystem files;
  if (files.WriteFile(path, bytes)) return true;
  Tell(owner, "Cannot create file " + path, MB_ICONERROR);
  return false;
}

// The format depends on the name and on whether the clip is a metafile. shownBitmap is called only
// for the formats that need encoding, not for a stored copy, a WMF or a refused name.
void SavePictureAs(HWND owner, const store::Bytes& payload, bool metafile,
                   const std::function<ui::UniqueBitmap()>& shownBitmap) {
  const std::optional<std::string> path = ui::SaveFileDialog(owner, kPictureFilter);
  if (!path) return;
  std::optional<std::string> bytes;
  switch (const PictureFile format = PictureFileFor(*path, metafile)) {
    case PictureFile::None:
      Tell(owner,
           "Cannot save the picture as \"" + *path + "\": use a name ending in " +
               (metafile ? ".bmp, .jpg, .jpeg, .png, .emf or .wmf." : ".bmp, .jpg, .jpeg or .png."),
           MB_ICONWARNING);
      return;
    case PictureFile::AsStored: bytes = AsString(payload); break;
    case PictureFile::Wmf: bytes = WmfFromEmf(payload); break;
    default: {
      ui::WaitCursor wait;
      // The bitmap is a temporary that lives to the end of this statement, long enough for the
      // encoder, and is then released.
      bytes = EncodeBitmap(shownBitmap().Get(), format);
    }
  }
  // Without bytes from a conversion nothing is written, so an existing file of that name stays as
  // it was.
  if (!bytes) {
    Tell(owner, "Cannot create file " + *path, MB_ICONERROR);
    return;
  }
  WriteSavedFile(owner, *path, *bytes);
}

// Just one of the two callbacks runs, and only after the dialog, so whatever they refer to must
// stay valid until this returns.
void SaveTextAs(HWND owner, const std::function<std::string()>& rtf,
                const std::function<std::string()>& plainText) {
  const std::optional<std::string> path = ui::SaveFileDialog(owner, kTextFilter);
  if (!path) return;
  if (IsRtfName(*path)) {
    WriteSavedFile(owner, *path, rtf());
  } else {
    WriteSavedFile(owner, *path, AnsiOrUtf8File(SavedPlainText(plainText()), SystemAnsiCodePage()));
  }
}

void SaveMergedText(HWND owner, const std::string& merged, const store::Settings& settings) {
  const std::optional<std::string> path = ui::SaveFileDialog(owner, kTextFilter);
  if (!path) return;
  if (IsRtfName(*path)) {
    WriteSavedFile(owner, *path, text::RtfFromPlainText(merged, settings.defFont, settings.defSize));
  } else {
    // The plain file gets a closing line break that the RTF form does without.
    WriteSavedFile(owner, *path, AnsiOrUtf8File(merged + "\r\n", SystemAnsiCodePage()));
  }
}

void ExportList(HWND owner, const ExportTable& table) {
  const std::optional<std::string> path = ui::SaveFileDialog(owner, kExportFilter);
  if (!path) return;
  switch (ExportFileFor(*path)) {
    case ExportFile::Cells: WriteSavedFile(owner, *path, CellFile(table)); return;
    case ExportFile::Csv: WriteSavedFile(owner, *path, CsvFile(table)); return;
    case ExportFile::Html: {
      const COLORREF border = GetSysColor(COLOR_ACTIVEBORDER);
      // COLORREF keeps red in the lowest byte, while HtmlFile is given red in the highest:
      // 0x00C8B4A0 becomes 0xA0B4C8.
      const std::uint32_t rgb = static_cast<std::uint32_t>(GetRValue(border)) << 16 |
                                static_cast<std::uint32_t>(GetGValue(border)) << 8 |
                                GetBValue(border);
      WriteSavedFile(owner, *path, HtmlFile(table, rgb, SystemAnsiCodePage()));
      return;
    }
    case ExportFile::None:
      Tell(owner,
           "Cannot export the list as \"" + *path +
               "\": use a name ending in .txt, .csv, .htm or .html.",
           MB_ICONWARNING);
      return;
  }
}

// Captions and widths are read from the control itself, so the export follows its present column
// widths; the cells come from the view's rows. All three go by the same column number and must
// stay in step.
ExportTable ListTable(const browse::win::ClipListCommands& list) {
  const browse::ClipListView& view = list.List();
  ExportTable table;
  for (int column = 0; column < browse::kClipColumnCount; ++column) {
    wchar_t caption[128] = {};
    LVCOLUMNW info{};
    info.mask = LVCF_TEXT;
    info.pszText = caption;
    // The size includes the closing zero, so a caption is cut after 127 characters.
    info.cchTextMax = static_cast<int>(std::size(caption));
    SendMessageW(view.Handle(), LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&info));
    table.captions.push_back(Narrow(caption));
    table.widths.push_back(
        static_cast<int>(SendMessageW(view.Handle(), LVM_GETCOLUMNWIDTH, column, 0)));
  }
  table.rows.reserve(static_cast<std::size_t>(view.Count()));
  for (int index = 0; index < view.Count(); ++index) {
    const browse::ClipRow row = view.Row(index);
    ExportRow exported;
    for (int column = 0; column < browse::kClipColumnCount; ++column)
      exported.cells.push_back(browse::CellText(row, column));
    exported.picture = browse::ClipListView::IconIndex(browse::RowIconOf(row));
    table.rows.push_back(std::move(exported));
  }
  return table;
}

// The table is given callbacks that hold this object's address, so the object must stay in place
// for as long as a command can run.
SaveCommands::SaveCommands(HWND mainWindow, ui::CommandTable& commands, store::Database& db,
                           const store::Settings& settings, browse::win::ClipListCommands& list,
                           browse::win::ClipViewer& viewer, capture::win::Capture& capture)
    : mainWindow_(mainWindow),
      db_(db),
      settings_(settings),
      list_(list),
      viewer_(viewer),
      capture_(capture) {
  // Save As works on the shown clip of the selected row; the merges on
  // selected clips while the one shown is text.
  auto rowShown = [this] { return list_.List().SelectedCount() > 0 && viewer_.ClipShown(); };
  auto textSelected = [this] {
    return list_.List().SelectedCount() > 0 && viewer_.TextToolsApply();
  };
  commands.Add({cmdSaveAs, [this] { SaveAs1Click(); }, rowShown});
  commands.Add({cmdMergeToNewClip, [this] { ToNewClip1Click(); }, textSelected});
  commands.Add({cmdMergeToFile, [this] { ToFile1Click(); }, textSelected});
  // Added without a condition: an empty list gives a table with captions and no rows.
  commands.Add({cmdExportCategoryList, [this] { ExportCategoryList1Click(); }});
}

void SaveCommands::SaveAs1Click() {
  const int index = list_.List().SelectedIndex();
  if (index < 0) return;
  const browse::ClipRow row = list_.List().Row(index);
  if (store::IsImageType(row.type)) {
    const bool metafile = store::KindOfType(row.type) == store::ClipKind::Metafile;
    SavePictureAs(mainWindow_, store::ReadPayload(db_, row.id), metafile,
                  [this] { return viewer_.PictureAsBitmap(); });
    return;
  }
  // The viewer shows only the start of a big text, read-only: the file
  // gets the whole stored clip.
  const std::string payload = AsString(store::ReadPayload(db_, row.id));
  if (browse::ShownStartOfBigText(payload)) {
    SaveTextAs(
        mainWindow_,
        [&] {
          // A payload stored before may carry a NUL after its brace.
          return payload.rfind("{\\rtf", 0) == 0
                     ? payload.substr(0, payload.find_last_not_of('\0') + 1)
                     : text::RtfFromPlainText(text::PlainTextOfPayload(payload),
                                              settings_.defFont, settings_.defSize);
        },
        [&] { return text::PlainTextOfPayload(payload); });
    return;
  }
  // What the editor shows, edits not yet written back included.
  HWND editor = viewer_.EditView();
  SaveTextAs(
      mainWindow_, [editor] { return AsString(ui::SaveRtf(editor)); },
      [editor] { return ui::GetPlainText(editor); });
}

// The wait cursor covers only the reading and merging: it is gone when this returns, before a
// caller opens a dialog.
std::optional<std::string> SaveCommands::SelectedClipsText() {
  const browse::ClipListView& view = list_.List();
  std::vector<store::ClipRecord> clips;
  for (int index : view.SelectedIndexes()) clips.push_back(view.Row(index));
  if (clips.empty()) return std::nullopt;
  ui::WaitCursor wait;
  return MergedText(db_, clips);
}

void SaveCommands::ToNewClip1Click() {
  const std::optional<std::string> merged = SelectedClipsText();
  if (!merged) return;
  capture::win::ClipFacts facts;
  facts.name = "Merged Clip";
  facts.size = static_cast<std::int64_t>(text::Utf16Length(*merged));
  facts.window = "Stashling";
  facts.kind = store::ClipKind::Text;
  facts.categoryId = list_.CurrentCategoryId.value_or(0);
  facts.payload = text::RtfBytesFromPlainText(*merged, settings_.defFont, settings_.defSize);
  capture_.StoreClipNow(std::move(facts));
  viewer_.SelectClipTab();
}

void SaveCommands::ToFile1Click() {
  if (const std::optional<std::string> merged = SelectedClipsText())
    SaveMergedText(mainWindow_, *merged, settings_);
}

void SaveCommands::ExportCategoryList1Click() {
  ExportTable table;
  {
    // The inner block ends the wait cursor before the save dialog opens.
    ui::WaitCursor wait;
    table = ListTable(list_);
  }
  ExportList(mainWindow_, table);
}

}  // namespace output::win
