#include "common/text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace qel {
namespace {

// Every way of making a text from another keeps the form: a view goes on
// viewing the same bytes, an owned text (short enough to live inside the
// object, or on the heap) is copied into storage of its own, which outlives
// the source.
TEST(Text, CopiesAndMovesKeepTheForm) {
  const std::string bytes = "Хлеб пшеничный нарезной";
  struct Way {
    const char* name;
    std::function<Text(Text&)> make;
  };
  const Way ways[] = {
      {"copy", [](Text& t) { return Text(t); }},
      {"move", [](Text& t) { return Text(std::move(t)); }},
      {"copy assignment", [](Text& t) { Text u = "old"; u = t; return u; }},
      {"move assignment", [](Text& t) { Text u = "old"; u = std::move(t); return u; }},
  };
  for (const Way& way : ways) {
    for (const std::string& owned : {std::string("BYN"), bytes}) {
      auto source = std::make_unique<Text>(owned);
      const Text made = way.make(*source);
      const auto at = reinterpret_cast<std::uintptr_t>(made.data());
      const auto source_at = reinterpret_cast<std::uintptr_t>(source.get());
      EXPECT_FALSE(at >= source_at && at < source_at + sizeof(Text)) << way.name << " of " << owned;
      source.reset();
      EXPECT_EQ(made, owned) << way.name << " of " << owned;
    }
    Text view = Text::view_of(bytes);
    const Text made = way.make(view);
    EXPECT_EQ(made.data(), bytes.data()) << way.name << " of a view";
    EXPECT_EQ(made.size(), bytes.size()) << way.name << " of a view";
  }
}

TEST(Text, TruncatesAndComparesInEitherForm) {
  const std::string bytes = "visa gold";
  Text view = Text::view_of(bytes);
  Text owned = bytes;
  view.truncate(4);
  owned.truncate(4);
  EXPECT_EQ(view.data(), bytes.data());
  EXPECT_EQ(view, owned);
  EXPECT_EQ(owned, "visa");
  EXPECT_LT(owned, "visb");
  EXPECT_GT(Text("b"), Text::view_of("a"));

  // Map keys of either form are found by any string.
  const std::map<Text, int, std::less<>> m{{Text::view_of("BYN"), 1}, {std::string("USD"), 2}};
  EXPECT_EQ(m.find(std::string_view("BYN"))->second, 1);
  EXPECT_EQ(m.find(std::string("USD"))->second, 2);
  EXPECT_EQ(m.find("EUR"), m.end());
}

}  // namespace
}  // namespace qel
