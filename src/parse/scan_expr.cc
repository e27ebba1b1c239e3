// The expression scanner: a state machine over token trees. Each state is
// an ordered table of (Input, Action) rules; the first rule whose input
// matches is taken. Groups are always consumed whole, so nothing inside
// parentheses, brackets or braces is looked at, and the scan is a loop.
//
// One counter, the nesting depth, counts the `if`, `match`, `while` and
// `for` constructs whose body brace has not been reached yet. While it is
// above zero a brace group after an operand is that body; at zero it is a
// struct literal's body (`Point { x: 1 }`).
#include "parse/scan_expr.h"

#include "parse/parse.h"

namespace fb::parse {

using core::ok_status;
using core::Result;
using core::Status;
using tokens::Delim;
using tokens::is_keyword;
using tokens::LitKind;
using tokens::Token;

// Named rather than anonymous: the bridge compiles several sources as one
// translation unit, where this `Input` must not meet the model's.
namespace scan {

enum class InputKind : uint8_t {
  Word,                  // an identifier with exactly this text (not raw)
  Symbol,                // punctuation spelling the text, all but the last joint
  AnyToken,              // one token tree
  BinaryOperator,        // arithmetic, logical, bitwise, shift, comparison, compound assignment
  BraceGroup,            // a `{...}` group
  AnyGroup,              // a group of any delimiter
  PlainIdent,            // an identifier that is not a keyword
  LifetimeToken,         // `'a`
  LiteralToken,          // a literal, `true`, `false`, or `-` and a number
  BraceGroupWhenNested,  // a `{...}` group while the depth is above 0
  PathExpr,              // must read a path expression
  OptionalGenericArgs,   // must read `::<...>` when `::` follows; else nothing
  TypeNoBounds,          // must read a type without `+` bounds
  ExprStart,             // the next token can begin an expression; reads nothing
  Always,                // reads nothing
  EndOfArgument,         // the end of the input or a `,`; reads nothing
};

struct Input {
  InputKind kind;
  Str text = {};
};

struct Rule;

// A state: its rule table.
struct State {
  const Rule* rules = nullptr;
  size_t size = 0;
};

enum class ActionKind : uint8_t {
  GoTo,   // continue in `next`
  Enter,  // depth + 1, continue in INIT
  Leave,  // depth - 1, continue in POSTFIX
  Stop,   // the expression ends here
};

struct Action {
  ActionKind kind;
  State next = {};
};

struct Rule {
  Input input;
  Action action;
};

constexpr Input Word(Str text) { return {InputKind::Word, text}; }
constexpr Input Symbol(Str text) { return {InputKind::Symbol, text}; }
constexpr Input AnyToken{InputKind::AnyToken};
constexpr Input BinaryOperator{InputKind::BinaryOperator};
constexpr Input BraceGroup{InputKind::BraceGroup};
constexpr Input AnyGroup{InputKind::AnyGroup};
constexpr Input PlainIdent{InputKind::PlainIdent};
constexpr Input LifetimeToken{InputKind::LifetimeToken};
constexpr Input LiteralToken{InputKind::LiteralToken};
constexpr Input BraceGroupWhenNested{InputKind::BraceGroupWhenNested};
constexpr Input PathExpr{InputKind::PathExpr};
constexpr Input OptionalGenericArgs{InputKind::OptionalGenericArgs};
constexpr Input TypeNoBounds{InputKind::TypeNoBounds};
constexpr Input ExprStart{InputKind::ExprStart};
constexpr Input Always{InputKind::Always};
constexpr Input EndOfArgument{InputKind::EndOfArgument};

template <size_t N>
constexpr Action GoTo(const Rule (&state)[N]) {
  return {ActionKind::GoTo, State{state, N}};
}
constexpr Action Enter{ActionKind::Enter};
constexpr Action Leave{ActionKind::Leave};
constexpr Action Stop{ActionKind::Stop};

// The states refer to each other, cycles included, so all are declared
// before any is defined. The sizes here must agree with the tables below.
extern const Rule INIT[28];
extern const Rule POSTFIX[10];
extern const Rule PATH[4];
extern const Rule DOT[3];
extern const Rule METHOD[1];
extern const Rule RANGE[6];
extern const Rule REFERENCE[3];
extern const Rule RAW[3];
extern const Rule BLOCK[1];
extern const Rule ASYNC[3];
extern const Rule CONST[2];
extern const Rule CLOSURE[6];
extern const Rule CLOSURE_ARGS[2];
extern const Rule CLOSURE_RET[2];
extern const Rule FOR[2];
extern const Rule PATTERN[15];
extern const Rule IF_THEN[2];
extern const Rule IF_ELSE[2];
extern const Rule BREAK_LABEL[2];
extern const Rule BREAK_VALUE[3];
extern const Rule CONTINUE[2];
extern const Rule RETURN[2];
// One-rule states: after `#`, after a label `'a`, after `as`, after `->`.
extern const Rule ATTRIBUTE[1];
extern const Rule LABEL[1];
extern const Rule CAST[1];
extern const Rule RETURN_TYPE[1];

constexpr Rule INIT[] = {
    {AnyGroup, GoTo(POSTFIX)},
    {Word("async"), GoTo(ASYNC)},
    {Word("break"), GoTo(BREAK_LABEL)},
    {Word("const"), GoTo(CONST)},
    {Word("continue"), GoTo(CONTINUE)},
    {Word("for"), GoTo(FOR)},
    {Word("if"), Enter},
    {Word("let"), GoTo(PATTERN)},
    {Word("loop"), GoTo(BLOCK)},
    {Word("match"), Enter},
    {Word("move"), GoTo(CLOSURE)},
    {Word("return"), GoTo(RETURN)},
    {Word("static"), GoTo(CLOSURE)},
    {Word("unsafe"), GoTo(BLOCK)},
    {Word("while"), Enter},
    {Word("yield"), GoTo(RETURN)},
    {Word("_"), GoTo(POSTFIX)},
    {Symbol("!"), GoTo(INIT)},
    {Symbol("#"), GoTo(ATTRIBUTE)},
    {Symbol("&"), GoTo(REFERENCE)},
    {Symbol("*"), GoTo(INIT)},
    {Symbol("-"), GoTo(INIT)},
    {Symbol("..="), GoTo(INIT)},
    {Symbol(".."), GoTo(RANGE)},
    {Symbol("|"), GoTo(CLOSURE_ARGS)},
    {LifetimeToken, GoTo(LABEL)},
    {LiteralToken, GoTo(POSTFIX)},
    {PathExpr, GoTo(PATH)},
};

constexpr Rule POSTFIX[] = {
    {Word("as"), GoTo(CAST)},
    {Symbol("..="), GoTo(INIT)},
    {Symbol(".."), GoTo(RANGE)},
    {Symbol("."), GoTo(DOT)},
    {Symbol("?"), GoTo(POSTFIX)},
    {BinaryOperator, GoTo(INIT)},
    {Symbol("="), GoTo(INIT)},
    {BraceGroupWhenNested, GoTo(IF_THEN)},
    {AnyGroup, GoTo(POSTFIX)},
    {EndOfArgument, Stop},
};

constexpr Rule PATH[] = {
    {Symbol("!="), GoTo(INIT)},
    {Symbol("!"), GoTo(INIT)},
    {BraceGroupWhenNested, GoTo(IF_THEN)},
    {Always, GoTo(POSTFIX)},
};

constexpr Rule DOT[] = {
    {Word("await"), GoTo(POSTFIX)},
    {PlainIdent, GoTo(METHOD)},
    {LiteralToken, GoTo(POSTFIX)},
};

constexpr Rule METHOD[] = {
    {OptionalGenericArgs, GoTo(POSTFIX)},
};

constexpr Rule RANGE[] = {
    {Symbol("..="), GoTo(INIT)},
    {Symbol(".."), GoTo(RANGE)},
    {Symbol("."), GoTo(DOT)},
    {BraceGroupWhenNested, GoTo(IF_THEN)},
    {EndOfArgument, Stop},
    {Always, GoTo(INIT)},
};

constexpr Rule REFERENCE[] = {
    {Word("mut"), GoTo(INIT)},
    {Word("raw"), GoTo(RAW)},
    {Always, GoTo(INIT)},
};

constexpr Rule RAW[] = {
    {Word("const"), GoTo(INIT)},
    {Word("mut"), GoTo(INIT)},
    {Always, GoTo(POSTFIX)},
};

constexpr Rule BLOCK[] = {
    {BraceGroup, GoTo(POSTFIX)},
};

constexpr Rule ASYNC[] = {
    {Word("move"), GoTo(ASYNC)},
    {Symbol("|"), GoTo(CLOSURE_ARGS)},
    {BraceGroup, GoTo(POSTFIX)},
};

constexpr Rule CONST[] = {
    {Symbol("|"), GoTo(CLOSURE_ARGS)},
    {BraceGroup, GoTo(POSTFIX)},
};

constexpr Rule CLOSURE[] = {
    {Word("async"), GoTo(CLOSURE)},
    {Word("move"), GoTo(CLOSURE)},
    {Symbol(","), GoTo(CLOSURE)},
    {Symbol(">"), GoTo(CLOSURE)},
    {Symbol("|"), GoTo(CLOSURE_ARGS)},
    {LifetimeToken, GoTo(CLOSURE)},
};

constexpr Rule CLOSURE_ARGS[] = {
    {Symbol("|"), GoTo(CLOSURE_RET)},
    {AnyToken, GoTo(CLOSURE_ARGS)},
};

constexpr Rule CLOSURE_RET[] = {
    {Symbol("->"), GoTo(RETURN_TYPE)},
    {Always, GoTo(INIT)},
};

constexpr Rule FOR[] = {
    {Symbol("<"), GoTo(CLOSURE)},
    {Always, GoTo(PATTERN)},
};

constexpr Rule PATTERN[] = {
    {AnyGroup, GoTo(PATTERN)},
    {Word("box"), GoTo(PATTERN)},
    {Word("in"), Enter},
    {Word("mut"), GoTo(PATTERN)},
    {Word("ref"), GoTo(PATTERN)},
    {Word("_"), GoTo(PATTERN)},
    {Symbol("!"), GoTo(PATTERN)},
    {Symbol("&"), GoTo(PATTERN)},
    {Symbol("..="), GoTo(PATTERN)},
    {Symbol(".."), GoTo(PATTERN)},
    {Symbol("="), GoTo(INIT)},
    {Symbol("@"), GoTo(PATTERN)},
    {Symbol("|"), GoTo(PATTERN)},
    {LiteralToken, GoTo(PATTERN)},
    {PathExpr, GoTo(PATTERN)},
};

constexpr Rule IF_THEN[] = {
    {Word("else"), GoTo(IF_ELSE)},
    {Always, Leave},
};

constexpr Rule IF_ELSE[] = {
    {Word("if"), GoTo(INIT)},
    {BraceGroup, Leave},
};

constexpr Rule BREAK_LABEL[] = {
    {LifetimeToken, GoTo(BREAK_VALUE)},
    {Always, GoTo(BREAK_VALUE)},
};

constexpr Rule BREAK_VALUE[] = {
    {BraceGroupWhenNested, GoTo(IF_THEN)},
    {ExprStart, GoTo(INIT)},
    {Always, GoTo(POSTFIX)},
};

constexpr Rule CONTINUE[] = {
    {LifetimeToken, GoTo(POSTFIX)},
    {Always, GoTo(POSTFIX)},
};

constexpr Rule RETURN[] = {
    {ExprStart, GoTo(INIT)},
    {Always, GoTo(POSTFIX)},
};

constexpr Rule ATTRIBUTE[] = {
    {AnyGroup, GoTo(INIT)},
};

constexpr Rule LABEL[] = {
    {Symbol(":"), GoTo(INIT)},
};

constexpr Rule CAST[] = {
    {TypeNoBounds, GoTo(POSTFIX)},
};

constexpr Rule RETURN_TYPE[] = {
    {TypeNoBounds, GoTo(BLOCK)},
};

// Longest first, so that `<<=` is not read as `<<` and `=`.
constexpr Str kBinaryOperators[] = {
    "<<=", ">>=",                                                              //
    "&&", "||", "<<", ">>", "==", "!=", "<=", ">=",                            //
    "+=", "-=", "*=", "/=", "%=", "^=", "&=", "|=",                            //
    "+", "-", "*", "/", "%", "^", "&", "|", "<", ">",                          //
};

bool eat_binary_operator(Cursor& c) {
  for (Str op : kBinaryOperators)
    if (c.eat_symbol(op)) return true;
  return false;
}

bool is_number(const Token* t) { return t && t->is_literal() && (t->lit == LitKind::Int || t->lit == LitKind::Float); }

bool eat_literal(Cursor& c) {
  const Token* t = c.peek();
  if (!t) return false;
  if (t->is_literal() || t->is_ident("true") || t->is_ident("false")) {
    c.next();
    return true;
  }
  if (t->is_punct('-') && is_number(c.peek(1))) {
    c.next();
    c.next();
    return true;
  }
  return false;
}

bool eat_if(Cursor& c, bool matches) {
  if (matches) c.next();
  return matches;
}

// Whether `in` matches at `c`, consuming what it reads. The must-read
// inputs always match unless the parser rejects what is there, and then
// its error ends the scan.
Result<bool> match(const Input& in, Cursor& c, size_t depth) {
  const Token* t = c.peek();
  switch (in.kind) {
    case InputKind::Word:
      return c.eat_ident(in.text);
    case InputKind::Symbol:
      return c.eat_symbol(in.text);
    case InputKind::AnyToken:
      return c.next() != nullptr;
    case InputKind::BinaryOperator:
      return eat_binary_operator(c);
    case InputKind::BraceGroup:
      return eat_if(c, c.peek_group(Delim::Brace));
    case InputKind::AnyGroup:
      return eat_if(c, t && t->is_group());
    case InputKind::PlainIdent:
      return eat_if(c, t && t->is_ident() && (t->raw || !is_keyword(t->text)));
    case InputKind::LifetimeToken:
      return !c.next_lifetime().empty();
    case InputKind::LiteralToken:
      return eat_literal(c);
    case InputKind::BraceGroupWhenNested:
      return eat_if(c, depth > 0 && c.peek_group(Delim::Brace));
    case InputKind::PathExpr:
      FB_TRY(parse_path_expr(c));
      return true;
    case InputKind::OptionalGenericArgs:
      if (c.peek_symbol("::")) FB_TRY(parse_turbofish(c));
      return true;
    case InputKind::TypeNoBounds:
      FB_TRY(parse_type_no_bounds(c));
      return true;
    case InputKind::ExprStart:
      return can_begin_expr(c);
    case InputKind::Always:
      return true;
    case InputKind::EndOfArgument:
      return c.eof() || c.peek_punct(',');
  }
  return false;
}

}  // namespace scan

using scan::ActionKind;
using scan::GoTo;
using scan::INIT;
using scan::POSTFIX;
using scan::Rule;
using scan::State;

Status scan_expr(Cursor& input) {
  State state = GoTo(INIT).next;
  size_t depth = 0;
  for (;;) {
    const Rule* taken = nullptr;
    for (size_t i = 0; i < state.size && !taken; ++i) {
      FB_ASSIGN(bool hit, match(state.rules[i].input, input, depth));
      if (hit) taken = &state.rules[i];
    }
    if (!taken) return input.error("unsupported expression");
    switch (taken->action.kind) {
      case ActionKind::GoTo:
        state = taken->action.next;
        break;
      case ActionKind::Enter:
        ++depth;
        state = GoTo(INIT).next;
        break;
      case ActionKind::Leave:
        // Only reached after a body taken at a depth above 0.
        if (depth == 0) return input.error("unsupported expression");
        --depth;
        state = GoTo(POSTFIX).next;
        break;
      case ActionKind::Stop:
        if (depth == 0) return ok_status();
        return input.error("unsupported expression");
    }
  }
}

}  // namespace fb::parse
