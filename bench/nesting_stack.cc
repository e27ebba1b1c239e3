// Stack used per level of type nesting, the figure the parser's nesting cap
// is set from. For each shape of nesting it finds, by bisection, the
// deepest input that one whole expansion (decode, parse, model, code
// generation, encode, and freeing it all) survives on a thread with a
// stack of STACK bytes, each try in a child process so that an overflow
// only ends the child. Build the engine without its cap, at the level the
// macro is built at by default:
//   g++ -std=c++17 -O0 -fno-exceptions -DFB_MAX_DEPTH=100000000 -Isrc bench/nesting_stack.cc
//     $(find src -name "*.cc") -lpthread -o nesting_stack
// Run: ./nesting_stack [STACK_KIB]   (default 1024)
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "abi/abi_codec.h"
#include "abi/engine_abi.h"
#include "tokens/lexer.h"

namespace {

struct Shape {
  const char* name;
  const char* open;
  const char* inner;
  const char* close;
  int types_per_level;  // nesting levels the parser counts per repetition
};

constexpr Shape kShapes[] = {
    {"[T; 1]", "[", "u8", "; 1]", 1},
    {"&T", "&", "u8", "", 1},
    {"(T,)", "(", "u8", ",)", 1},
    {"Vec<T>", "Vec<", "u8", ">", 1},
    {"Box<dyn Fn(T)>", "Box<dyn Fn(", "u8", ")>", 2},
    {"<T as Tr>::A", "<", "u8", " as Tr>::A", 1},
    {"dyn I<Item: T>", "Box<dyn I<Item: ", "Tr", ">>", 2},
    {"((bound))", "(", "Tr", ")", 1},
};

std::string item(const Shape& s, int depth) {
  std::string ty;
  if (std::string(s.name) == "((bound))") {
    ty = "Box<dyn ";
    for (int i = 0; i < depth; ++i) ty += s.open;
    ty += s.inner;
    for (int i = 0; i < depth; ++i) ty += s.close;
    ty += ">";
  } else {
    for (int i = 0; i < depth; ++i) ty += s.open;
    ty += s.inner;
    for (int i = 0; i < depth; ++i) ty += s.close;
  }
  return "#[error(\"x {0:?}\")] struct E(" + ty + ");";
}

struct Job {
  std::string src;
  int rc = -1;
};

void* expand(void* arg) {
  Job* job = static_cast<Job*>(arg);
  fb::tokens::SpanTable spans;
  auto lexed = fb::tokens::lex(job->src, spans);
  if (!lexed.ok()) return nullptr;
  fb::core::Ctx ctx;
  fb_output encoded{};
  fb::String error;
  if (!fb::abi::encode(ctx, *lexed, fb_input{}, encoded, error)) return nullptr;
  fb_input in{encoded.tokens, encoded.token_count, encoded.text, encoded.text_len};
  fb_output out{};
  job->rc = fb_derive_error(&in, &out);
  fb_output_free(&out);
  fb_output_free(&encoded);
  return nullptr;
}

// Whether an expansion of `src` completes on a stack of `stack` bytes.
bool survives(const std::string& src, size_t stack) {
  pid_t pid = fork();
  if (pid == 0) {
    Job job{src};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stack);
    pthread_t t;
    if (pthread_create(&t, &attr, expand, &job) != 0) _exit(3);
    pthread_join(t, nullptr);
    _exit(job.rc == 0 ? 0 : 2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t stack = (argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024) * 1024;
  std::printf("stack %zu KiB\n%-18s %10s %16s\n", stack / 1024, "shape", "max depth", "bytes per level");
  for (const Shape& s : kShapes) {
    int lo = 1, hi = 1;
    while (survives(item(s, hi), stack) && hi < (1 << 22)) {
      lo = hi;
      hi *= 2;
    }
    while (hi - lo > 1) {
      int mid = lo + (hi - lo) / 2;
      (survives(item(s, mid), stack) ? lo : hi) = mid;
    }
    const double levels = static_cast<double>(lo) * s.types_per_level;
    std::printf("%-18s %10d %16.0f\n", s.name, lo, static_cast<double>(stack) / levels);
  }
  return 0;
}
