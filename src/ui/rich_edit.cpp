#include "ui/rich_edit.h"

#include <richedit.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

#include "text/rtf.h"
#include "text/win/wide.h"
#include "ui/window.h"

namespace ui {

namespace {

struct ReadCookie {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position;
};

DWORD CALLBACK ReadChunk(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given) {
  auto* source = reinterpret_cast<ReadCookie*>(cookie);
  const std::size_t left = source->size - source->position;
  const std::size_t count = std::min<std::size_t>(left, static_cast<std::size_t>(wanted));
  if (count > 0) std::memcpy(buffer, source->data + source->position, count);
  source->position += count;
  *given = static_cast<LONG>(count);
  return 0;
}

DWORD CALLBACK WriteChunk(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* taken) {
  auto* target = reinterpret_cast<RichBytes*>(cookie);
  target->insert(target->end(), buffer, buffer + count);
  *taken = count;
  return 0;
}

// Replaces the whole content; false when the control reports an error.
bool StreamIn(HWND edit, WPARAM format, const void* data, std::size_t size) {
  ReadCookie cookie{static_cast<const std::uint8_t*>(data), size, 0};
  EDITSTREAM stream{};
  stream.dwCookie = reinterpret_cast<DWORD_PTR>(&cookie);
  stream.pfnCallback = ReadChunk;
  SendMessageW(edit, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&stream));
  return stream.dwError == 0;
}

// Plain text in; a CR LF pair goes in as the single CR the control keeps,
// since a pair cut by the boundary of two streamed chunks would be read as
// two line breaks.
bool StreamInText(HWND edit, const std::wstring& text) {
  std::wstring paragraphs;
  paragraphs.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    paragraphs += text[i];
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
  }
  return StreamIn(edit, SF_TEXT | SF_UNICODE, paragraphs.data(), paragraphs.size() * sizeof(wchar_t));
}

// Every line break as CR LF, whichever of CR, LF or CR LF the text had.
std::wstring WithCrLf(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'\r') {
      out += L"\r\n";
      if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    } else if (c == L'\n') {
      out += L"\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

// The bytes as text: UTF-8 when they are valid UTF-8, else the ANSI code page.
std::wstring DecodePlain(const RichBytes& bytes) {
  if (bytes.empty() || bytes.size() > INT_MAX) return std::wstring();
  const auto* data = reinterpret_cast<const char*>(bytes.data());
  const int size = static_cast<int>(bytes.size());
  for (UINT codePage : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
    const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    const int length = MultiByteToWideChar(codePage, flags, data, size, nullptr, 0);
    if (length <= 0) continue;
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, flags, data, size, text.data(), length);
    return text;
  }
  return std::wstring();
}

}  // namespace

bool LoadRichEditLibrary() {
  static const HMODULE module = LoadLibraryW(L"msftedit.dll");
  return module != nullptr;
}

bool SetTextMode(HWND edit, bool rich) {
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
  return SendMessageW(edit, EM_SETTEXTMODE, rich ? TM_RICHTEXT : TM_PLAINTEXT, 0) == 0;
}

void SetText(HWND edit, const std::string& utf8) { StreamInText(edit, Widen(utf8)); }

CHARFORMAT2W PlainCharFormat(const std::string& fontName, int pointSize) {
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_FACE | CFM_SIZE | CFM_COLOR | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE |
                  CFM_STRIKEOUT;
  format.dwEffects = 0;  // no CFE_AUTOCOLOR: the colour is black, not the window text colour
  format.yHeight = pointSize * 20;
  format.crTextColor = RGB(0, 0, 0);
  CopyFaceName(Widen(fontName), format.szFaceName);
  return format;
}

void SetPlainText(HWND edit, const std::string& utf8, const std::string& fontName, int pointSize) {
  CHARFORMAT2W format = PlainCharFormat(fontName, pointSize);
  SendMessageW(edit, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  StreamInText(edit, Widen(utf8));
  SendMessageW(edit, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
}

std::string GetPlainText(HWND edit) {
  GETTEXTLENGTHEX lengthQuery{GTL_PRECISE | GTL_NUMCHARS, 1200};
  const LRESULT length =
      SendMessageW(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&lengthQuery), 0);
  if (length <= 0) return std::string();
  std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
  GETTEXTEX query{};
  query.cb = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  query.flags = GT_DEFAULT;
  query.codepage = 1200;  // UTF-16
  const LRESULT copied = SendMessageW(edit, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&query),
                                      reinterpret_cast<LPARAM>(buffer.data()));
  buffer.resize(static_cast<std::size_t>(std::clamp<LRESULT>(copied, 0, length)));
  return Narrow(WithCrLf(buffer));
}

int CharacterCount(HWND edit) {
  return static_cast<int>(Widen(GetPlainText(edit)).size());
}

RichBytes SaveRtf(HWND edit) {
  RichBytes bytes;
  EDITSTREAM stream{};
  stream.dwCookie = reinterpret_cast<DWORD_PTR>(&bytes);
  stream.pfnCallback = WriteChunk;
  SendMessageW(edit, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&stream));
  // Wine's control streams the C string's terminator after the closing
  // brace; a file, an attachment or a payload ends with the brace.
  while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
  return bytes;
}

bool LoadRtf(HWND edit, const RichBytes& bytes) {
  const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (data.substr(0, 5) == "{\\rtf") {
    // RTF the control could crash or stall on shows as its plain text.
    if (text::CheckRtf(data) != text::RtfCheck::Safe) {
      return StreamInText(edit, Widen(text::PlainTextFromRtf(data)));
    }
    // RTF writers leave out "\b0" and the like, counting on a reader that
    // starts from plain characters; a control without a font of its own
    // starts from the bold system font and would make such text bold.
    CHARFORMAT2W plain{};
    plain.cbSize = sizeof plain;
    plain.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
    SendMessageW(edit, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&plain));
    return StreamIn(edit, SF_RTF, bytes.data(), bytes.size());
  }
  return StreamInText(edit, DecodePlain(bytes));
}

}  // namespace ui
