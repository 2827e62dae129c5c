/*
 * Turns manual page source into plain text. Renderer takes the page line by line, resolves escapes
 * and requests, and drives Writer, which fills words into lines and decides where blank lines go.
 * Renderer keeps the state that outlives a line: margin, filling, skipping and a tag still
 * awaited. manual_text makes a new Renderer for each page, so nothing carries over between calls.
 */
#include "program/manual_text.h"

#include <vector>

namespace {

// Counts the indent too. A single longer word is not split and overruns it.
constexpr size_t kLineWidth = 79;
constexpr size_t kSectionIndent = 2;   // body text under a heading
constexpr size_t kSubsectionIndent = 1;
constexpr size_t kTagIndent = 4;       // a tagged paragraph's body under its tag
constexpr size_t kRelativeIndent = 4;  // .RS
const char kManualOnly[] = "TABLE FORMATS";

// Fills words into lines and keeps track of indentation.
class Writer {
 public:
  // Starts a new output line when the current one holds words.
  void break_line() {
    if (!line_.empty()) {
      out_ += line_ + '\n';
      line_.clear();
    }
  }
  // A blank line before the next text, never two, none at the start or
  // under a heading.
  void paragraph() {
    break_line();
    // Only noted here; flush_blank writes it once text follows. So .PP then .sp gives one blank
    // line, and a page ending in .PP gets none.
    blank_pending_ = !out_.empty() && !after_heading_;
  }
  void word(const std::string& w) {
    // line_ already includes its indent, and the 1 is the joining blank: at 76 characters a
    // 4-letter word would make 81, so it starts a new line.
    if (!line_.empty() && line_.size() + 1 + w.size() > kLineWidth) break_line();
    if (line_.empty()) {
      flush_blank();
      after_heading_ = false;
      // The indent is read when a line starts, so callers may call set_indent before paragraph()
      // without moving the line still being filled.
      line_.assign(indent_, ' ');
      line_ += w;
    } else {
      line_ += ' ' + w;
    }
  }
  void text(const std::string& t) {
    size_t i = 0;
    while (i < t.size()) {
      // A "\ " escape has become a non-breaking blank, \x01, inside a word.
      const size_t start = t.find_first_not_of(' ', i);
      if (start == std::string::npos) break;
      size_t end = t.find(' ', start);
      if (end == std::string::npos) end = t.size();
      std::string w = t.substr(start, end - start);
      for (char& ch : w) {
        if (ch == '\x01') ch = ' ';
      }
      word(w);
      i = end;
    }
  }
  // A line kept as written.
  void verbatim(const std::string& t) {
    break_line();
    flush_blank();
    // An empty line gets no indent, which would leave trailing blanks. Width is not checked here.
    std::string l = t.empty() ? std::string() : std::string(indent_, ' ') + t;
    for (char& ch : l) {
      if (ch == '\x01') ch = ' ';
    }
    out_ += l + '\n';
    after_heading_ = false;
  }
  void heading(const std::string& t, size_t indent) {
    // Breaks the line and asks for a blank, which flush_blank then writes at once because the
    // heading goes straight to out_, not through word().
    paragraph();
    flush_blank();
    out_ += std::string(indent, ' ') + t + '\n';
    after_heading_ = true;
  }
  void set_indent(size_t n) { indent_ = n; }
  size_t indent() const { return indent_; }
  std::string finish() {
    break_line();
    return out_;
  }

 private:
  void flush_blank() {
    if (blank_pending_) out_ += '\n';
    blank_pending_ = false;
  }
  std::string out_;
  std::string line_;
  size_t indent_ = 0;
  bool blank_pending_ = false;
  bool after_heading_ = false;
};

class Renderer {
 public:
  std::string render(const std::string& page) {
    size_t begin = 0;
    // Stops after a final line feed instead of passing on an empty last line, which line() would
    // refuse while filling.
    while (begin < page.size()) {
      size_t end = page.find('\n', begin);
      if (end == std::string::npos) end = page.size();
      ++line_number_;
      line(page.substr(begin, end - begin));
      begin = end + 1;
    }
    return writer_.finish();
  }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    throw manual_error{"line " + std::to_string(line_number_) + ": " + why};
  }

  // Running text with its escapes resolved.
  std::string unescape(const std::string& t) const {
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] != '\\') {
        out += t[i];
        continue;
      }
      if (++i == t.size()) fail("a line ends in a backslash");
      const char c = t[i];
      if (c == 'f') {
        if (i + 1 == t.size() || std::string("BIRP").find(t[i + 1]) == std::string::npos) {
          fail("a font other than \\fB, \\fI, \\fR or \\fP");
        }
        // Steps onto the font letter; the loop's own increment then passes it, so the font change
        // leaves nothing in the text.
        ++i;
      } else if (c == '-') {
        out += '-';
      } else if (c == 'e') {
        out += '\\';
      } else if (c == '&') {
      } else if (c == ' ') {
        out += '\x01';
      } else if (c == '(' && t.compare(i + 1, 2, "aq") == 0) {
        out += '\'';
        // From the parenthesis to the last letter of the name; the loop moves past it.
        i += 2;
      } else if (c == '(' && t.compare(i + 1, 2, "dq") == 0) {
        out += '"';
        i += 2;
      } else {
        fail(std::string("the escape \\") + c + " is not one that --help shows");
      }
    }
    return out;
  }

  // The arguments of a request, "quoted words" kept together.
  static std::vector<std::string> arguments(const std::string& t) {
    // Splits before escapes are resolved, so a \(dq cannot act as a quote. Quotes may hold leading
    // blanks or nothing at all; a missing closing quote takes the rest of the line.
    std::vector<std::string> args;
    size_t i = 0;
    while (i < t.size()) {
      if (t[i] == ' ') {
        ++i;
        continue;
      }
      std::string a;
      if (t[i] == '"') {
        for (++i; i < t.size() && t[i] != '"'; ++i) a += t[i];
        ++i;
      } else {
        for (; i < t.size() && t[i] != ' '; ++i) a += t[i];
      }
      args.push_back(a);
    }
    return args;
  }

  void line(const std::string& l) {
    // Tested first, so comments are dropped inside .nf blocks as well.
    if (l.compare(0, 3, ".\\\"") == 0) return;
    if (l.empty() || l[0] != '.') {
      if (skipping_) return;
      if (l.empty() && fill_) fail("an empty line; use .PP between paragraphs");
      if (fill_) {
        writer_.text(unescape(l));
        if (tag_pending_) end_tag();
      } else {
        writer_.verbatim(unescape(l));
      }
      return;
    }
    const size_t space = l.find(' ');
    // For ".SH NAME" the blank is at 3, so two characters from position 1 give "SH".
    const std::string request = l.substr(1, space == std::string::npos ? space : space - 1);
    const std::string rest = space == std::string::npos ? "" : l.substr(space + 1);
    if (request == "SH") {
      const std::string title = unescape(rest);
      skipping_ = title == kManualOnly;
      if (skipping_) return;
      // A new section also drops any .RS indentation still open.
      base_indent_ = kSectionIndent;
      writer_.heading(title, 0);
      writer_.set_indent(base_indent_);
      return;
    }
    // Nothing in the left-out section is checked, so it may use requests that fail elsewhere; the
    // next .SH with another title ends the skipping.
    if (skipping_) return;
    if (request == "TH" || request == "nh" || request == "ad") return;
    if (request == "SS") {
      base_indent_ = kSectionIndent;
      writer_.heading(unescape(rest), kSubsectionIndent);
      writer_.set_indent(base_indent_);
    } else if (request == "PP" || request == "P" || request == "LP") {
      writer_.set_indent(base_indent_);
      writer_.paragraph();
    } else if (request == "sp") {
      writer_.paragraph();
    } else if (request == "br") {
      writer_.break_line();
    } else if (request == "TP") {
      writer_.set_indent(base_indent_);
      writer_.paragraph();
      // The next text, plain or from a font request, is taken as the tag, and end_tag then indents
      // what follows.
      tag_pending_ = true;
    } else if (request == "IP") {
      const std::vector<std::string> args = arguments(rest);
      writer_.set_indent(base_indent_);
      writer_.paragraph();
      if (!args.empty() && !args[0].empty()) {
        writer_.text(unescape(args[0]));
        writer_.break_line();
      }
      writer_.set_indent(base_indent_ + kTagIndent);
    } else if (request == "RS") {
      writer_.break_line();
      // Moves the margin itself, so a .PP inside the block returns to the deeper indent: 2 becomes
      // 6.
      base_indent_ += kRelativeIndent;
      writer_.set_indent(base_indent_);
    } else if (request == "RE") {
      // Undoes one .RS but never goes below the section indent: 6 returns to 2, and 2 stays.
      if (base_indent_ >= kSectionIndent + kRelativeIndent) base_indent_ -= kRelativeIndent;
      writer_.set_indent(base_indent_);
      writer_.paragraph();
    } else if (request == "nf" || request == "EX") {
      writer_.break_line();
      fill_ = false;
    } else if (request == "fi" || request == "EE") {
      fill_ = true;
    } else if (request == "B" || request == "I") {
      std::string joined;
      // Joins with blanks, unlike the two-font requests below, which join directly: .BI \-i "
      // in.dbf" gets its blank from the quoted argument.
      for (const std::string& a : arguments(rest)) joined += (joined.empty() ? "" : " ") + a;
      emit(unescape(joined));
    } else if (request.size() == 2 && std::string("BIR").find(request[0]) != std::string::npos &&
               std::string("BIR").find(request[1]) != std::string::npos &&
               request[0] != request[1]) {
      std::string joined;
      for (const std::string& a : arguments(rest)) joined += a;
      emit(unescape(joined));
    } else {
      fail("the request ." + request + " is not one that --help shows");
    }
  }

  // Text from a font request, filled or kept as a line like running text.
  void emit(const std::string& t) {
    if (fill_) {
      writer_.text(t);
      if (tag_pending_) end_tag();
    } else {
      writer_.verbatim(t);
    }
  }

  // The tag of a .TP stands on its own line, its body below, indented.
  void end_tag() {
    tag_pending_ = false;
    writer_.break_line();
    writer_.set_indent(base_indent_ + kTagIndent);
  }

  Writer writer_;
  // The margin .PP returns to: 0 before the first heading, then 2 plus 4 for each open .RS.
  size_t base_indent_ = 0;
  int line_number_ = 0;
  bool fill_ = true;
  bool skipping_ = false;
  bool tag_pending_ = false;
};

}  // namespace

std::string manual_text(const std::string& page) { return Renderer().render(page); }
