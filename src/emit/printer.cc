#include "emit/printer.h"

namespace fb::emit {

using tokens::Delim;
using tokens::is_keyword;
using tokens::Kind;
using tokens::Token;
using tokens::TokRange;

namespace {

void open_text(String& out, Delim d) {
  switch (d) {
    case Delim::Paren: out.push_back('('); break;
    case Delim::Brace: out.push_back('{'); break;
    case Delim::Bracket: out.push_back('['); break;
    case Delim::None: break;
  }
}

void close_text(String& out, Delim d) {
  switch (d) {
    case Delim::Paren: out.push_back(')'); break;
    case Delim::Brace: out.push_back('}'); break;
    case Delim::Bracket: out.push_back(']'); break;
    case Delim::None: break;
  }
}

// Joint spacing is shown only where it makes one operator of two
// characters (or a lifetime); elsewhere it carries no meaning, and `E<T>:`
// prints as `E<T> :` whatever the spacing of its `>`.
bool glues(const Token& a, const Token& b) {
  if (!b.is_punct()) return a.is_punct('\'') && b.is_ident();
  static constexpr Str kPairs[] = {
      "::", "->", "=>", "<-", "==", "!=", "<=", ">=", "&&", "||", "+=", "-=",
      "*=", "/=", "%=", "^=", "&=", "|=", "<<", ">>", "..", ".=",
  };
  const char pair[2] = {a.punct(), b.punct()};
  for (Str p : kPairs)
    if (p == Str(pair, 2)) return true;
  return false;
}

}  // namespace

// Trees are separated by one space, except after a joint punctuation
// character that glues to the next, around a `::` path separator and before `,`, `;` and a `!`
// that follows an identifier; an invisible group prints as its contents.
// Iterative, with an explicit stack of open groups, so depth costs no
// native stack.
String print(TokRange trees) {
  const Token* const begin = trees.begin();
  const Token* const end = trees.end();
  String out;
  struct Open {
    const Token* end;
    Delim delim;
  };
  Vec<Open> stack;
  bool need_space = false;
  const Token* t = begin;
  while (t < end || !stack.empty()) {
    if (!stack.empty() && t == stack.back().end) {
      close_text(out, stack.back().delim);
      stack.pop_back();
      need_space = true;
      continue;
    }
    bool path_sep = t->is_punct(':') && t->joint() && t + 1 < end && t[1].is_punct(':') && t > begin &&
                    ((t[-1].is_ident() && (!is_keyword(t[-1].text) || t[-1].raw || t[-1].text == "Self" ||
                                           t[-1].text == "self" || t[-1].text == "super" ||
                                           t[-1].text == "crate")) ||
                     t[-1].is_punct('>'));
    bool tight = path_sep || t->is_punct(',') || t->is_punct(';') ||
                 (t->is_punct('!') && !t->joint() && t > begin && t[-1].is_ident());
    if (need_space && !tight) out.push_back(' ');
    switch (t->kind) {
      case Kind::Ident:
        if (t->raw) out += "r#";
        out += t->text;
        need_space = true;
        break;
      case Kind::Punct:
        out += t->text;
        // After the second `:` of a path separator.
        need_space = !(t->joint() && t + 1 < end && glues(*t, t[1])) &&
                     !(t->is_punct(':') && t > begin && t[-1].is_punct(':') && t[-1].joint());
        break;
      case Kind::Literal:
        out += t->text;
        need_space = true;
        break;
      case Kind::Group:
        open_text(out, t->delim);
        stack.push_back(Open{t + 1 + t->len, t->delim});
        need_space = false;
        break;
    }
    ++t;
  }
  return out;
}

}  // namespace fb::emit
