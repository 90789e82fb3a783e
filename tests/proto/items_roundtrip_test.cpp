// Items and payments built by the reference implementation in every presence
// and oneof state go through our decoder and encoder and come out as the
// reference's own bytes.
#include <gtest/gtest.h>

#include <string>

#include "messages/items.hpp"
#include "qelcore.pb.h"
#include "support/codec.hpp"

namespace qel::messages {
namespace {

template <class M>
std::string ours(const M& m) {
  return encode_message<std::string>(m);
}

// Decodes the reference's bytes with our codec, encodes them again and checks
// that the reference reads our bytes as the message it started from.
template <class M, class PB>
M round_trip(const PB& pb, int state) {
  const std::string bytes = pb.SerializeAsString();
  M m{};
  const auto s = decode_message(test::keep(bytes), m);
  EXPECT_TRUE(s.ok()) << state << ": " << s.error().to_string();
  const std::string again = ours(m);
  EXPECT_EQ(again, bytes) << state;
  PB back;
  EXPECT_TRUE(back.ParseFromString(again)) << state;
  EXPECT_EQ(back.SerializeAsString(), bytes) << state;
  return m;
}

void set_modifier(qelcore::Modifier* m, int state) {
  // 1: present and empty; 2: texts present but empty; 3: every field set.
  if (state >= 2) {
    m->set_group(state == 3 ? "скидка" : "");
    m->set_name(state == 3 ? "Клубная" : "");
  }
  if (state == 3) m->set_modifier(-250);
}

// 0 absent; 1 present with no variant; 2-5 code1..code4; 6 an empty code2;
// 7 an empty scan list; 8 a scan list holding every scan state.
void set_code(qelcore::Item& item, int state) {
  if (state == 0) return;
  qelcore::ItemCode* c = item.mutable_code();
  switch (state) {
    case 2: c->set_code1("4810000000017"); break;
    case 3: c->set_code2("04810000000017"); break;
    case 4: c->set_code3("1"); break;
    case 5: c->set_code4("12a4"); break;
    case 6: c->set_code2(""); break;
    case 7: c->mutable_scan_list(); break;
    case 8: {
      auto* list = c->mutable_scan_list();
      list->add_scans()->set_scan1("01048100000000172155ыы");
      list->add_scans()->set_scan2("");
      list->add_scans();  // no variant
      list->add_scans()->set_scan3("0104810000000017");
      list->add_scans()->set_scan4("4810000000017");
      break;
    }
    default: break;
  }
}

TEST(ItemsAgainstReference, ItemInEveryPresenceAndOneofState) {
  constexpr int kCodeStates = 9;
  for (int i = 0; i < 4 * kCodeStates * 4; ++i) {
    qelcore::Item pb;
    const int code_state = i % kCodeStates;
    const int s = i / kCodeStates;  // 0..15, crossed with every code state
    if (s & 1) pb.set_name("Хлеб");
    if (s & 2) pb.set_price(s & 4 ? -1 : 123);
    if (s & 4) pb.set_quantity(4'294'967'295u);
    switch (s % 4) {
      case 1: pb.mutable_section(); break;
      case 2: pb.mutable_section()->set_name(""); break;
      case 3:
        pb.mutable_section()->set_code(7);
        pb.mutable_section()->set_name("Хлебобулочные");
        break;
      default: break;
    }
    set_code(pb, code_state);
    if (s % 3 != 0) pb.set_tax_rate(s % 3 == 1 ? 0 : 20);
    if (s % 4 != 0) set_modifier(pb.mutable_discount(), s % 4);
    if ((s + 1) % 4 != 0) set_modifier(pb.mutable_markup(), (s + 1) % 4);
    if (s % 3 != 2) pb.set_id(s % 3 == 0 ? "" : "line-1");
    if (s & 8) {
      auto* calc = pb.mutable_calculations();
      if (s & 1) {
        calc->set_sum(1);
        calc->set_discount(-2);
        calc->set_markup(3);
      }
      if (s & 2) calc->set_tax1(0);
      if (s & 4) calc->set_has_marking(true);
    }
    const Item item = round_trip<Item>(pb, i);
    // The oneof state survives as its own variant, and presence as presence.
    EXPECT_EQ(item.code.has_value(), code_state != 0) << i;
    if (code_state >= 2 && code_state <= 5) {
      EXPECT_EQ(item.code->item_code.index(), static_cast<size_t>(code_state - 1)) << i;
    }
    if (code_state == 8) {
      ASSERT_EQ(item.code->item_code.index(), 5u);
      const auto& scans = std::get<5>(item.code->item_code).scans;
      ASSERT_EQ(scans.size(), 5u);
      EXPECT_EQ(scans[2].scan.index(), 0u);
      EXPECT_EQ(scans[3].scan.index(), 3u);
    }
    EXPECT_EQ(item.id.has_value(), pb.has_id()) << i;
    EXPECT_EQ(item.tax_rate.has_value(), pb.has_tax_rate()) << i;
  }
}

TEST(ItemsAgainstReference, PaymentInEveryPresenceState) {
  const uint32_t types[] = {0, 1, 2, 4'000'000'000u};
  const int64_t sums[] = {0, 500, -1};
  for (int i = 0; i < 4 * 3 * 27; ++i) {
    qelcore::Payment pb;
    pb.set_type_id(types[i % 4]);
    pb.set_sum(sums[(i / 4) % 3]);
    int texts = i / 12;  // each of the three texts absent, empty or set
    for (int t = 0; t < 3; ++t, texts /= 3) {
      if (texts % 3 == 0) continue;
      const std::string v = texts % 3 == 1 ? "" : "Карта";
      if (t == 0) pb.set_group(v);
      if (t == 1) pb.set_name(v);
      if (t == 2) pb.set_currency(v);
    }
    const Payment p = round_trip<Payment>(pb, i);
    EXPECT_EQ(p.group.has_value(), pb.has_group()) << i;
    EXPECT_EQ(p.currency.has_value(), pb.has_currency()) << i;
  }
}

}  // namespace
}  // namespace qel::messages
