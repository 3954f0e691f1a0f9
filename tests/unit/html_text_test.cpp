/*
 * Holds text::TextFromHtml to a table of HTML fragments and the plain text expected of each. The
 * results keep what a reader would see: tags and hidden elements are gone, references are decoded,
 * and block structure survives as tabs and CR LF line breaks. One loop runs the whole table, so a
 * new rule needs just a new row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/html_text.h"
#include "text/utf.h"

namespace {

struct Case {
  const char* label;
  // A std::string, not a char pointer, so that the row with a NUL can give its length of 3; built
  // from a bare pointer, the text would end at the NUL.
  std::string html;
  std::string text;
};

// Breaks asked for by neighbouring blocks merge instead of adding up: three closing tags followed
// by an opening div still give one line break, and a paragraph end next to a paragraph start gives
// one empty line, whereas two br tags count separately. In the pre row the line feed right after
// the opening tag is dropped, and the one before the closing tag merges with the break that ends
// the block.
TEST(HtmlText, TagsGoEntitiesAreDecodedAndBlocksBreakLines) {
  // Some literals are split after an escape because a hex escape takes in every hex digit that
  // follows: joined, \xA0 and c would be read as \xA0c. In the Windows-1252 row 128 becomes the
  // euro sign, while 129 has no character there and stays U+0081. A decimal reference works
  // without its semicolon, but &amp does not.
  const std::vector<Case> cases = {
      {"plain text stays", "just words", "just words"},
      {"inline tags go, their text stays", "a <b>bold</b> and <a href=\"x\">link</a>",
       "a bold and link"},
      {"white space collapses to one blank", "  one \t\r\n two   three  ", "one two three"},
      {"named references", "&lt;tag&gt; &amp; &quot;q&quot; &apos;a&apos; &copy; &eacute;&euro;",
       "<tag> & \"q\" 'a' \xC2\xA9 \xC3\xA9\xE2\x82\xAC"},
      {"names are case-sensitive, as in HTML", "&Eacute;&eacute;&AMP;",
       "\xC3\x89\xC3\xA9&AMP;"},
      {"numeric references, decimal and hex, with or without the semicolon",
       "&#65;&#x42;&#X43;&#68 &#x1F600;", "ABCD \xF0\x9F\x98\x80"},
      {"128-159 are read as Windows-1252", "&#128;&#150;&#153;&#129;",
       "\xE2\x82\xAC\xE2\x80\x93\xE2\x84\xA2\xC2\x81"},
      {"references that stand for no character", "&#0;&#xD800;&#x110000;&#99999999999999;",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"what is no reference stays as written", "a & b &unknown; &amp &#; &#x; &",
       "a & b &unknown; &amp &#; &#x; &"},
      {"a no-break space is a blank that does not collapse", "a&nbsp;&nbsp;b \xC2\xA0" "c",
       "a  b  c"},
      {"<br> breaks the line, in any spelling", "one<br>two<BR/>three<br />four</br>five",
       "one\r\ntwo\r\nthree\r\nfour\r\nfive"},
      {"two <br> make an empty line", "one<br><br>two", "one\r\n\r\ntwo"},
      {"a block is a line of its own", "before<div>inside</div>after", "before\r\ninside\r\nafter"},
      {"nested blocks break once", "<div><div><h1>Title</h1></div></div><div>body</div>",
       "Title\r\nbody"},
      {"paragraphs are apart by an empty line", "<p>one</p><p>two</p>\n<p>three",
       "one\r\n\r\ntwo\r\n\r\nthree"},
      {"a <br> at the end of a block adds no line", "<div>one<br></div><div>two</div>",
       "one\r\ntwo"},
      {"blanks around a line break go", "one <br> two <div> three </div> four",
       "one\r\ntwo\r\nthree\r\nfour"},
      {"list items are lines", "<ul>\n  <li>first</li>\n  <li>second</li>\n</ul>",
       "first\r\nsecond"},
      {"table cells are apart by a tab, rows by a line break",
       "<table><tr><th>a</th> <th>b</th></tr>\n<tr><td>1</td><td>2</td><td>3</td></tr></table>",
       "a\tb\r\n1\t2\t3"},
      {"preformatted text keeps its blanks and lines",
       "<pre>\n  x = 1;\r\n\ty  =  2;\n</pre>after", "  x = 1;\r\n\ty  =  2;\r\nafter"},
      {"blanks collapse again after the <pre>", "<pre>a  b</pre>c   d", "a  b\r\nc d"},
      {"script, style, title and noscript are not shown",
       "<title>T</title><style>p{color:red}</style>a<script>if (a<b) x='</p>';</script>b"
       "<noscript>no</noscript><SCRIPT type=x>y</SCRIPT >c",
       "abc"},
      {"a script that never ends hides the rest", "a<script>b<p>c", "a"},
      {"comments and declarations go",
       "<!DOCTYPE html><!-- a <b>comment</b> -->x<!---->y<!-->z<?xml v?>w", "xyzw"},
      {"a comment that never ends hides the rest", "a<!-- b", "a"},
      {"'>' inside a quoted attribute value does not end the tag",
       "<a title=\"x > y\" alt='>'>link</a> <img src=a>", "link"},
      {"a tag that never ends hides the rest", "a <b class=\"x", "a"},
      {"'<' that starts no tag is text", "1 < 2, 3 <= 4, a <3 b, <", "1 < 2, 3 <= 4, a <3 b, <"},
      {"odd end tags go", "a</>b</ c>d", "abd"},
      {"a document as HTML Format carries it",
       "<html><head><meta charset=utf-8><title>Page</title></head><body>\r\n"
       "<!--StartFragment--><h2>Caf\xC3\xA9</h2><p>The <i>menu</i>:</p><ul><li>tea</li></ul>"
       "<!--EndFragment-->\r\n</body></html>",
       "Caf\xC3\xA9\r\n\r\nThe menu:\r\n\r\ntea"},
      {"line breaks at the start and blanks at the end go", "<p><br>text<br>\t</p>  ",
       "text"},
      {"nothing but markup", "<p> </p><br><img src=x>", ""},
      {"empty", "", ""},
      {"bytes that are not UTF-8 become U+FFFD", "a\xFF" "b\xC3", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
      {"NUL characters go", std::string("a\0b", 3), "ab"},
  };
  for (const Case& c : cases) {
    // EXPECT lets the remaining rows run after a failure, and the label tells which row it was.
    EXPECT_EQ(text::TextFromHtml(c.html), c.text) << c.label;
  }
}

}  // namespace
