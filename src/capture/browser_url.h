// Where a copy came from, for browsers that do not name the page on the
// clipboard: which browser the foreground window belongs to, what its DDE
// window-information reply says, the address read out of a further
// browser's child windows, and the address a capture takes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace capture {

// The title Internet Explorer's windows carry when the registry names none.
constexpr std::string_view kDefaultIETitleMark = "Microsoft Internet Explorer";

// The browser marks a foreground window is tested against.
struct BrowserMarks {
  std::string ieTitleMark;      // IETitleMark
  std::string altBrowserTitle;  // the setting "AltIE"; empty when off
};

// IETitleMark from the registry value "Window Title": the value, unless it is
// missing or blank.
std::string IETitleMarkFrom(const std::optional<std::string>& registryValue);

// The executable's file name, upper-cased (ASCII), without its folder.
std::string ExeFileNameUpper(std::string_view path);

// The executable file name of the foreground window's process, asked for
// only when a rule needs it (it costs a process snapshot).
using ExeNameSource = std::function<std::string()>;

// The DDE service to ask for the page of the foreground window: "Iexplore"
// when its title contains IETitleMark, "Opera" when its program is
// OPERA.EXE, "Netscape" when its title contains "Netscape"; empty for any
// other window. Title tests are exact, case-sensitive substring tests; an
// empty mark matches nothing.
std::string DdeServiceFor(std::string_view title, const ExeNameSource& exeName,
                          const BrowserMarks& marks);

// True when the title contains the further browser's title ("AltIE").
bool IsAltBrowser(std::string_view title, const BrowserMarks& marks);

// The page address in a "WWW_GetWindowInfo" reply: the text between its
// first two double quotes (to the end when the second is missing), or the
// whole reply when it holds no double quote.
std::string AddressFromWindowInfo(std::string_view reply);

// ---- What a browser's address may be ----------------------------------------

// An address of a page holds at most this many characters (UTF-16 units).
constexpr std::size_t kMaxBrowserUrlLength = 2048;
// A DDE reply is an address and a title; a longer one is refused unread.
constexpr std::size_t kMaxWindowInfoReplyBytes = 64 * 1024;

// True for an address that may be kept as a clip's URL: well-formed UTF-8
// of at most kMaxBrowserUrlLength characters, none of them a control
// character (below U+0020, DEL, U+0080..U+009F). A browser, or whatever
// answers in its name, may give anything.
bool IsStorableBrowserUrl(std::string_view url);

// The address of a reply, when it may be kept (see IsStorableBrowserUrl).
std::optional<std::string> StorableAddressFromWindowInfo(std::string_view reply);

// ---- The further browser's address bar --------------------------------------

// Window texts as the listing reads them hold at most this many characters
// (UTF-16 units), so a longer title never equals the listed one.
constexpr std::size_t kListedTextLength = 254;

// One window of the listing with text: a top-level window or one of its children.
struct ListedWindow {
  bool parent = false;
  std::uintptr_t handle = 0;
  std::string className;
  std::string text;
};

// The text a window gives the listing: its window text cut to 254
// characters; when that is empty, what it answers to WM_GETTEXT (the way to
// the edit fields of other programs). Empty: the window gives no line.
std::string ListedText(std::string_view windowText, const std::function<std::string()>& askWindow);

// The address in the child windows of the top-level window titled exactly
// `title`: the text of its first child holding "http://", "ftp://",
// "https://" or "file://" (tested in that order), from that scheme on; for a
// window whose title contains "MyIE2" the last such child. Without one the
// address is `current`. A result ending in ".." loses those two dots; one
// that may not be kept (IsStorableBrowserUrl) leaves `current`.
std::string ReadAltBrowserURL(const std::vector<ListedWindow>& windows, std::string_view title,
                              std::string current);

// ---- The address a capture takes ---------------------------------------------

struct UrlSources {
  std::string htmlUrl;            // SourceURL of the "HTML Format"; may be empty
  std::string title;              // the foreground window's title
  std::string trackedBrowserURL;  // TrackedBrowserURL
  bool internalBrowserShowing = false;  // main window foreground with its browser showing
  std::string internalBrowserURL;       // the page that browser shows
};

// The clip's URL: the page's own, unless the foreground window is a browser
// whose tracked address stands in (IE when the page gave none; Netscape and
// Opera always; the further browser when the page gave none), else the page
// of the internal browser. An address that may not be kept counts as none.
std::string ChooseCaptureUrl(const UrlSources& sources, const ExeNameSource& exeName,
                             const BrowserMarks& marks);

}  // namespace capture
