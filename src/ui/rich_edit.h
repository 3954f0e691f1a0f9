// Helpers over a rich edit control ("RICHEDIT50W" of msftedit.dll): plain
// text in and out, RTF in and out. Texts are UTF-8.
//
// Line breaks: the control keeps a paragraph as a single CR. Text handed out
// here always has CR LF line breaks (and counts them as two characters), so
// a text set with CR LF reads back unchanged; a bare LF or CR comes back as
// CR LF.
#pragma once

#include <windows.h>
#include <richedit.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

using RichBytes = std::vector<std::uint8_t>;

// Loads msftedit.dll once for the process, which registers "RICHEDIT50W".
bool LoadRichEditLibrary();

// Empties the control and switches it to rich text (true) or plain text
// (false). The control only changes mode while it is empty, so this is the
// way to do it; the undo history goes too. False when the control refused.
bool SetTextMode(HWND edit, bool rich);

// Black characters of the face at the point size, without bold, italic,
// underline or strike-out: the format of plain text.
CHARFORMAT2W PlainCharFormat(const std::string& fontName, int pointSize);

// Replaces the content with the text, taken literally (text that looks like
// RTF stays text), in the named font at the point size, black, without bold,
// italic, underline or strike-out. New typing gets the same format.
void SetPlainText(HWND edit, const std::string& utf8, const std::string& fontName, int pointSize);

// Replaces the content with the text, taken literally, in the control's
// current format; earlier formatting is lost.
void SetText(HWND edit, const std::string& utf8);

// The whole text, with CR LF line breaks.
std::string GetPlainText(HWND edit);

// The number of characters of GetPlainText, in UTF-16 units (a line break is two).
int CharacterCount(HWND edit);

// The whole content as an RTF document, as the control writes it, ending
// with its closing brace.
RichBytes SaveRtf(HWND edit);

// Replaces the content. Bytes that begin with "{\rtf" are read as an RTF
// document when they pass text::CheckRtf, else as the plain text read out of
// them; any others as plain text: UTF-8 when they are valid UTF-8, else
// text in the system's ANSI code page. False when the control reports an
// error while reading.
bool LoadRtf(HWND edit, const RichBytes& bytes);

}  // namespace ui
