// Token trees as readable Rust text: one item, statement or attribute a
// line, blocks indented. The layout depends on the tokens only.
#pragma once

#include <string>

#include "tokens/token.h"

namespace fb::tool {

// Appends to `out`; each call goes on where the one before ended, with a
// blank line between top-level items.
class ItemPrinter {
 public:
  explicit ItemPrinter(std::string& out) : out_(out) {}
  void items(tokens::TokRange trees);

 private:
  std::string& out_;
  bool blank_ = false;  // a blank line goes before the next top-level line
};

}  // namespace fb::tool
