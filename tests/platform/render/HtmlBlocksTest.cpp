// The HTML reduction of native forms: blocks, entities, white space, links and what is dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/overlay/HtmlBlocks.h"

namespace {

using Engine::Render::HtmlBlock;
using Engine::Render::HtmlLink;
using Engine::Render::ReduceHtml;
using Kind = HtmlBlock::Kind;

// Checks ReduceHtml with a table of markup samples, each paired with the exact blocks it should
// become. The single parameterized test runs once per row and compares the whole result, so block
// order, kind, text and links all count. To cover another rule, add a row; the row's name becomes
// part of the test's name.
struct HtmlCase {
  const char* name;
  const char* html;
  std::vector<HtmlBlock> blocks;
};

class HtmlReduction : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlReduction, GivesTheBlocksInDocumentOrder) {
  // The lists must match in full, so an extra, missing or reordered block fails the row just as
  // wrong text does.
  EXPECT_EQ(ReduceHtml(GetParam().html), GetParam().blocks);
}

// Each expected block lists its kind, its text and the links found in it. Link text also stays in
// the block's text, and a link with an unsupported scheme loses its target but not its words. A
// row that expects no blocks has an empty list. The lambda at the end names the tests after the
// rows, so row names must be unique and, as GoogleTest requires, free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Html, HtmlReduction,
    ::testing::Values(
        HtmlCase{"HeadingParagraphsAndList",
                 "<body style=\"padding:1em;\">\n\t<h2>Thanks!</h2>\n\t<p style=\"text-align:justify;\">First\n\t part.</p>"
                 "\n\t<ul>\n\t\t<li>one</li>\n\t\t<li>two</li>\n\t</ul>\n\t<p>Last</p>\n</body>",
                 {{Kind::Heading, "Thanks!", {}},
                  {Kind::Paragraph, "First part.", {}},
                  {Kind::ListItem, "one", {}},
                  {Kind::ListItem, "two", {}},
                  {Kind::Paragraph, "Last", {}}}},
        HtmlCase{"Entities", "<p>a &amp; b &lt;c&gt; Vantorq&#8217;s &#x41;&#66; &unknown; &</p>",
                 {{Kind::Paragraph, "a & b <c> Vantorq\u2019s AB &unknown; &", {}}}},
        HtmlCase{"LineBreaksStayAndSpacesCollapse", "<p>one\n\t  two<br>three<br/>  four</p>",
                 {{Kind::Paragraph, "one two\nthree\nfour", {}}}},
        HtmlCase{"LinksKeepTheirTextInline",
                 "<p>Read <a href=\"https://x.example/pp?a=1&amp;b=2\">our policy</a> or <A HREF='mailto:help@x.example'>write</A>.</p>",
                 {{Kind::Paragraph,
                   "Read our policy or write.",
                   {{"our policy", "https://x.example/pp?a=1&b=2"}, {"write", "mailto:help@x.example"}}}}},
        HtmlCase{"OnlyWebAndMailLinksAreKept",
                 "<p><a href=\"javascript:alert(1)\">run</a> <a href=\"file:///etc/passwd\">file</a> <a>none</a></p>",
                 {{Kind::Paragraph, "run file none", {}}}},
        HtmlCase{"StylesScriptsAndCommentsAreDropped",
                 "<head><title>T</title><style>p{color:red}</style></head><!-- note --><p>ok</p><script>bad()</script>",
                 {{Kind::Paragraph, "ok", {}}}},
        HtmlCase{"UnclosedItemsEndAtTheNextBlock", "<ul><li>a<li>b</ul>tail",
                 {{Kind::ListItem, "a", {}}, {Kind::ListItem, "b", {}}, {Kind::Paragraph, "tail", {}}}},
        HtmlCase{"TruncatedMarkupKeepsWhatCameBefore", "<p>cut <b", {{Kind::Paragraph, "cut", {}}}},
        HtmlCase{"UnterminatedScriptEndsTheText", "<p>shown</p><script>never", {{Kind::Paragraph, "shown", {}}}},
        HtmlCase{"NothingButMarkup", "<body><p> </p><ul></ul></body>", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
