// The one mechanism behind every message of the schema. A message is a plain
// struct; its `Schema` specialisation declares the message name and its fields
// (number, name, member), in increasing field number. Decoding, encoding and
// the length functions all derive from that declaration:
//
//   template <> struct Schema<Header> {
//     static constexpr std::string_view name = "Header";
//     static constexpr auto fields = std::make_tuple(
//         field<1>("cashier", &Header::cashier), ...);
//   };
//
// The member's type picks the field's kind: int64_t, int32_t, uint32_t and bool
// are varints, Text a UTF-8 checked text (a view of the decoded bytes), Bytes
// a byte string, any struct with a Schema a nested message. std::optional<T>
// gives presence (messages always have it), Box<T> presence with the value
// held out of line (large parts that are often absent), a List<T, N> a
// repeated field and a Map<K, V, N> a map (whose value may be a Box too).
// A oneof is a std::variant<std::monostate, ...>
// member, one `oneof<N, I>` field per alternative.
#pragma once

#include <algorithm>
#include <concepts>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "common/box.hpp"
#include "common/flat_map.hpp"
#include "common/small_vector.hpp"
#include "common/text.hpp"
#include "messages/wire.hpp"

namespace qel::messages {

using Bytes = std::vector<uint8_t>;

// The containers of the messages: a repeated field holds its first N
// elements inline, a map its first N entries. N is picked per field from
// what a request usually carries.
template <class T, std::size_t N>
using List = SmallVector<T, N>;
template <class K, class V, std::size_t N>
using Map = FlatMap<K, V, N>;

template <class M>
struct Schema {};  // specialised once per message

template <class T>
concept Message = requires { Schema<T>::fields; };

template <class M>
DecodeStatus merge_fields(Reader& r, M& m, const uint8_t* end, int budget);
template <class M>
size_t encoded_len(const M& m, LengthTape& t);
template <class M>
void encode_fields(const M& m, Writer& w);

// ---- the request's memory ----------------------------------------------------

// Decoding a request takes its memory through the request's arena (Reader::
// arena), which counts it against the request's budget; without an arena it
// comes from the heap, uncounted.
inline DecodeStatus over_budget() {
  return DecodeStatus::fail("memory limit exceeded: the request needs more than its size allows");
}

// Rooms of lists and maps up to this size are borrowed from the arena, where
// a short room costs no allocation of its own; longer ones are the heap's, of
// exactly their size.
inline constexpr size_t kArenaRoomMax = 1024;

// Gives `v`, a list or a map, room for `cap` elements, counted against the
// request's budget. A borrowed room it leaves goes back to the arena. Out of
// line: the callers' common case, room to spare, stays short.
template <class C>
[[gnu::noinline]] DecodeStatus grow_room(C& v, size_t cap, Reader& r) {
  using E = typename C::value_type;
  if (cap <= v.capacity()) return {};
  if (r.arena == nullptr) {
    v.reserve(cap);
    return {};
  }
  if (cap > Arena::kUnlimited / 2 / sizeof(E)) return over_budget();
  const size_t bytes = cap * sizeof(E);
  E* const old = v.begin();
  const size_t old_bytes = v.capacity() * sizeof(E);
  const bool old_borrowed = v.room_borrowed();
  if (bytes <= kArenaRoomMax && alignof(E) <= Arena::kAlign) {
    void* room = r.arena->allocate(bytes);
    if (room == nullptr) return over_budget();
    v.adopt_room(static_cast<E*>(room), cap, true);
  } else {
    if (!r.arena->charge(bytes)) return over_budget();
    v.adopt_room(std::allocator<E>().allocate(cap), cap, false);
  }
  if (old_borrowed) r.arena->give_back(old, old_bytes);
  return {};
}

template <class T>
void give_back(T& v, Arena& arena) noexcept;

// ---- single values: what a field of one element holds -------------------

template <class T>
struct ValueCodec;

template <class T>
  requires std::is_integral_v<T>
struct ValueCodec<T> {
  static constexpr WireType wire = WireType::Varint;
  static bool is_default(T v) { return v == 0; }
  static uint64_t raw(T v) {
    if constexpr (std::is_same_v<T, bool>) return v ? 1 : 0;
    // Signed values are sign-extended to 64 bits; unsigned ones zero-extended.
    else if constexpr (std::is_signed_v<T>) return static_cast<uint64_t>(static_cast<int64_t>(v));
    else return static_cast<uint64_t>(v);
  }
  [[gnu::always_inline]] static DecodeStatus decode(T& v, Reader& r, int) {
    uint64_t x;
    QEL_DECODE_TRY(read_varint(r, x));
    if constexpr (std::is_same_v<T, bool>) v = x != 0;
    else v = static_cast<T>(x);  // int32 and uint32 keep the low 32 bits
    return {};
  }
  static size_t len(T v) { return varint_len(raw(v)); }
  static void write(T v, Writer& w) { w.put_varint(raw(v)); }
};

// A text is checked to be UTF-8 and then views the input's bytes.
template <>
struct ValueCodec<Text> {
  static constexpr WireType wire = WireType::LengthDelimited;
  static bool is_default(const Text& v) { return v.empty(); }
  static DecodeStatus decode(Text& v, Reader& r, int) {
    size_t n;
    QEL_DECODE_TRY(read_length(r, n));
    if (!is_valid_utf8(r.p, n))
      return DecodeStatus::fail("invalid string value: data is not UTF-8 encoded");
    v.assign_view(std::string_view(reinterpret_cast<const char*>(r.p), n));
    r.p += n;
    return {};
  }
  static size_t len(const Text& v) { return varint_len(v.size()) + v.size(); }
  static void write(const Text& v, Writer& w) {
    w.put_varint(v.size());
    w.put_bytes(v.data(), v.size());
  }
};

template <>
struct ValueCodec<Bytes> {
  static constexpr WireType wire = WireType::LengthDelimited;
  static bool is_default(const Bytes& v) { return v.empty(); }
  static DecodeStatus decode(Bytes& v, Reader& r, int) {
    size_t n;
    QEL_DECODE_TRY(read_length(r, n));
    if (r.arena != nullptr && !r.arena->charge(n)) return over_budget();
    v.assign(r.p, r.p + n);
    r.p += n;
    return {};
  }
  static size_t len(const Bytes& v) { return varint_len(v.size()) + v.size(); }
  static void write(const Bytes& v, Writer& w) {
    w.put_varint(v.size());
    w.put_bytes(v.data(), v.size());
  }
};

// A nested message: its length prefix, then its fields up to exactly that
// length. Decoding merges into the value already there. Its body is measured
// once, by the length pass, which leaves the length on the tape for the write.
template <Message M>
struct ValueCodec<M> {
  static constexpr WireType wire = WireType::LengthDelimited;
  static DecodeStatus decode(M& v, Reader& r, int budget) {
    size_t n;
    QEL_DECODE_TRY(read_length(r, n));
    const uint8_t* end = r.p + n;
    QEL_DECODE_TRY(merge_fields(r, v, end, budget - 1));
    if (r.p != end) return DecodeStatus::fail("delimited length exceeded");
    return {};
  }
  static size_t len(const M& v, LengthTape& t) {
    const size_t slot = t.reserve();
    const size_t n = encoded_len(v, t);
    t.set(slot, n);
    return varint_len(n) + n;
  }
  static void write(const M& v, Writer& w) {
    w.put_varint(w.next_length());
    encode_fields(v, w);
  }
};

// The length of one value with its prefix; a message records its own on the tape.
template <class T>
size_t value_len(const T& v, LengthTape& t) {
  if constexpr (Message<T>) return ValueCodec<T>::len(v, t);
  else return ValueCodec<T>::len(v);
}

template <class T>
[[gnu::always_inline]] inline DecodeStatus decode_checked(T& v, WireType wt, Reader& r, int budget) {
  if (wt != ValueCodec<T>::wire) return wrong_wire_type(wt, ValueCodec<T>::wire);
  return ValueCodec<T>::decode(v, r, budget);
}

constexpr uint32_t make_key(uint32_t number, WireType wt) {
  return (number << 3) | static_cast<uint32_t>(wt);
}

template <class T>
struct IsBox : std::false_type {};
template <class T>
struct IsBox<Box<T>> : std::true_type {};

// The value of an optional member, inline or boxed, made present first: a
// boxed one is placed in the request's arena. Null when the request's memory
// budget is spent.
template <class O>
typename O::value_type* make_present(O& v, const Reader& r) {
  if (v) return &*v;
  if constexpr (IsBox<O>::value) return v.emplace_in(r.arena);
  else return &v.emplace();
}

// Decodes the optional member's value into it, made present first.
template <class O>
[[gnu::always_inline]] inline DecodeStatus decode_present(O& v, Reader& r, int budget) {
  auto* value = make_present(v, r);
  if (value == nullptr) return over_budget();
  return ValueCodec<typename O::value_type>::decode(*value, r, budget);
}

// A map's value held in a Box (the entry codec measures and writes it): an
// absent one reads as the default.
template <class T>
struct ValueCodec<Box<T>> {
  static constexpr WireType wire = ValueCodec<T>::wire;
  static DecodeStatus decode(Box<T>& v, Reader& r, int budget) { return decode_present(v, r, budget); }
};

// A map entry, a nested message of two fields each written when not the
// default: the key at field 1, the value at field 2. The entry's length goes
// on the tape, and so does a message value's, zero when none of its fields is
// written: such a value equals its default and is left out. (An empty message
// records no lengths of its own, so nothing on the tape is skipped with it.)
template <class K, class V>
struct MapEntryCodec {
  static constexpr uint32_t kKey = make_key(1, ValueCodec<K>::wire);
  static constexpr uint32_t kValue = make_key(2, ValueCodec<V>::wire);

  // The entry with its length prefix.
  static size_t len(const K& k, const V& v, LengthTape& t) {
    const size_t slot = t.reserve();
    size_t n = ValueCodec<K>::is_default(k) ? 0 : 1 + ValueCodec<K>::len(k);
    if constexpr (Message<V> || IsBox<V>::value) {
      const size_t value_slot = t.reserve();
      size_t body = 0;
      if constexpr (IsBox<V>::value) body = v ? encoded_len(*v, t) : 0;
      else body = encoded_len(v, t);
      t.set(value_slot, body);
      if (body != 0) n += 1 + varint_len(body) + body;
    } else if (!ValueCodec<V>::is_default(v)) {
      n += 1 + ValueCodec<V>::len(v);
    }
    t.set(slot, n);
    return varint_len(n) + n;
  }
  static void write(const K& k, const V& v, Writer& w) {
    w.put_varint(w.next_length());
    if (!ValueCodec<K>::is_default(k)) {
      w.put_byte(kKey);
      ValueCodec<K>::write(k, w);
    }
    if constexpr (Message<V> || IsBox<V>::value) {
      const size_t body = w.next_length();
      if (body == 0) return;
      w.put_byte(kValue);
      w.put_varint(body);
      if constexpr (IsBox<V>::value) encode_fields(*v, w);
      else encode_fields(v, w);
    } else if (!ValueCodec<V>::is_default(v)) {
      w.put_byte(kValue);
      ValueCodec<V>::write(v, w);
    }
  }
};

// ---- field kinds: how a member of a given shape is read and written ------

template <class T>
struct PlainFieldCodec {  // plain: written when not the default
  // Message fields always have presence (std::optional): only a map value is
  // a message tested against its default.
  static_assert(!Message<T>);
  [[gnu::always_inline]] static DecodeStatus decode(T& v, WireType wt, Reader& r, int budget) {
    return decode_checked(v, wt, r, budget);
  }
  template <uint32_t Key>
  static size_t len(const T& v, LengthTape&) {
    return ValueCodec<T>::is_default(v) ? 0 : varint_len(Key) + ValueCodec<T>::len(v);
  }
  template <uint32_t Key>
  static void write(const T& v, Writer& w) {
    if (ValueCodec<T>::is_default(v)) return;
    w.put_varint(Key);
    ValueCodec<T>::write(v, w);
  }
  static constexpr WireType wire = ValueCodec<T>::wire;
};

template <class T>
struct FieldCodec : PlainFieldCodec<T> {};

// A byte string is one plain value, not a repeated field of bytes.
template <>
struct FieldCodec<Bytes> : PlainFieldCodec<Bytes> {};

// Presence, inline (std::optional) or boxed: written whenever present.
template <class O>
struct PresenceFieldCodec {
  using T = typename O::value_type;
  static constexpr WireType wire = ValueCodec<T>::wire;
  static DecodeStatus decode(O& v, WireType wt, Reader& r, int budget) {
    if (wt != wire) return wrong_wire_type(wt, wire);
    return decode_present(v, r, budget);
  }
  template <uint32_t Key>
  static size_t len(const O& v, LengthTape& t) {
    return v ? varint_len(Key) + value_len(*v, t) : 0;
  }
  template <uint32_t Key>
  static void write(const O& v, Writer& w) {
    if (!v) return;
    w.put_varint(Key);
    ValueCodec<T>::write(*v, w);
  }
};

template <class T>
struct FieldCodec<std::optional<T>> : PresenceFieldCodec<std::optional<T>> {};
template <class T>
struct FieldCodec<Box<T>> : PresenceFieldCodec<Box<T>> {};

// A repeated field: one occurrence per element.
template <class L>
struct ListFieldCodec {
  using T = typename L::value_type;
  static constexpr WireType wire = ValueCodec<T>::wire;
  static DecodeStatus decode(L& v, WireType wt, Reader& r, int budget) {
    if (wt != wire) return wrong_wire_type(wt, wire);
    if (v.size() == v.capacity()) [[unlikely]]
      QEL_DECODE_TRY(grow_room(v, v.next_capacity(), r));
    v.emplace_back();
    return ValueCodec<T>::decode(v.back(), r, budget);
  }
  template <uint32_t Key>
  static size_t len(const L& v, LengthTape& t) {
    size_t n = 0;
    for (const T& e : v) n += varint_len(Key) + value_len(e, t);
    return n;
  }
  template <uint32_t Key>
  static void write(const L& v, Writer& w) {
    for (const T& e : v) {
      w.put_varint(Key);
      ValueCodec<T>::write(e, w);
    }
  }
};

template <class T, std::size_t N>
struct FieldCodec<SmallVector<T, N>> : ListFieldCodec<SmallVector<T, N>> {};

// A map whose decoded entries are appended and sorted once, when the whole
// request is read (normalize_maps below), instead of being inserted one by one.
template <class M>
concept AppendedMap = requires(M& m) {
  { m.append() } -> std::same_as<typename M::value_type&>;
  m.normalize();
};

// A map: one entry per occurrence, read as a length-prefixed message whatever
// wire type it came with; key at entry field 1, value at entry field 2. A key
// that comes again replaces the earlier value whole. The key is any text type
// with a ValueCodec.
template <class M>
struct MapFieldCodec {
  using K = typename M::key_type;
  using V = typename M::mapped_type;
  static constexpr WireType wire = WireType::LengthDelimited;
  using Entry = MapEntryCodec<K, V>;

  // A map that has filled its room is sorted first, which makes the entries
  // of a repeated key one: it holds no more entries than twice its distinct
  // keys, however often a key comes. When sorting freed less than half the
  // room, the room doubles, so the sorts cost O(log n) per entry.
  static constexpr size_t kCompactFrom = 16;

  static DecodeStatus decode(M& m, WireType, Reader& r, int budget) {
    if (m.size() == m.capacity()) [[unlikely]] {
      size_t cap = m.next_capacity();
      if (m.size() >= kCompactFrom) {
        QEL_DECODE_TRY(compact(m, r));
        cap = m.size() > m.capacity() / 2 ? 2 * m.capacity() : m.capacity();
      }
      QEL_DECODE_TRY(grow_room(m, cap, r));
    }
    auto& entry = m.append();  // decoded in place
    return decode_entry(entry.first, entry.second, r, budget);
  }
  // Sorts the entries, a later value of a key replacing the earlier one,
  // whose arena memory goes back to the arena for the values still to come.
  // The sort's positions and buffer are counted too.
  static DecodeStatus compact(M& m, Reader& r) {
    if (r.arena == nullptr) {
      m.normalize();
      return {};
    }
    if (!r.arena->charge(2 * sizeof(size_t) * m.size())) return over_budget();
    Arena& arena = *r.arena;
    m.normalize([&arena](V& kept, V&& later) {
      give_back(kept, arena);
      kept = std::move(later);
    });
    return {};
  }
  static DecodeStatus decode_entry(K& key, V& value, Reader& r, int budget) {
    size_t n;
    QEL_DECODE_TRY(read_length(r, n));
    const uint8_t* end = r.p + n;
    const int entry_budget = budget - 1;
    while (r.p < end) {
      uint32_t number;
      WireType wt;
      QEL_DECODE_TRY(read_key(r, number, wt));
      if (number == 1) {
        QEL_DECODE_TRY(decode_checked(key, wt, r, entry_budget));
      } else if (number == 2) {
        QEL_DECODE_TRY(decode_checked(value, wt, r, entry_budget));
      } else {
        QEL_DECODE_TRY(skip_field(r, wt, number, entry_budget));
      }
    }
    if (r.p != end) return DecodeStatus::fail("delimited length exceeded");
    return {};
  }
  template <uint32_t Key>
  static size_t len(const M& m, LengthTape& t) {
    size_t n = 0;
    for (const auto& [k, v] : m) n += varint_len(Key) + Entry::len(k, v, t);
    return n;
  }
  template <uint32_t Key>
  static void write(const M& m, Writer& w) {
    for (const auto& [k, v] : m) {
      w.put_varint(Key);
      Entry::write(k, v, w);
    }
  }
};

template <class K, class V, std::size_t N>
struct FieldCodec<FlatMap<K, V, N>> : MapFieldCodec<FlatMap<K, V, N>> {};

// ---- field declarations ----------------------------------------------------

// Lists of messages; maps are not, as their repeated keys make the count of
// occurrences no measure of their size.
template <class T>
struct ReservedByCount : std::false_type {};
template <Message T, std::size_t N>
struct ReservedByCount<SmallVector<T, N>> : std::true_type {};

template <uint32_t N, class M, class T>
struct Field {
  static constexpr uint32_t number = N;
  using member_type = T;
  std::string_view name;
  T M::*member;

  using Codec = FieldCodec<T>;
  static constexpr uint32_t key = make_key(N, Codec::wire);

  // `end` is the end of the message that holds the field.
  DecodeStatus decode(M& m, WireType wt, Reader& r, const uint8_t* end, int budget) const {
    if constexpr (ReservedByCount<T>::value) {
      // A full list of messages makes room for every occurrence left in this
      // message (at least doubling), so that a long one is neither moved
      // element by element nor left with room it never fills. The room
      // filled by one count lasts up to where that count stopped, so the
      // counts read each byte about once, and the room is bounded by the
      // bytes counted: an element takes two at least.
      T& v = m.*member;
      if (v.size() == v.capacity() && wt == WireType::LengthDelimited)
        QEL_DECODE_TRY(grow_room(v, std::max(v.size() + count_occurrences(r.p, end, key), 2 * v.size()), r));
    }
    return Codec::decode(m.*member, wt, r, budget);
  }
  size_t len(const M& m, LengthTape& t) const { return Codec::template len<key>(m.*member, t); }
  void encode(const M& m, Writer& w) const { Codec::template write<key>(m.*member, w); }
};

template <uint32_t N, class M, class T>
constexpr Field<N, M, T> field(std::string_view name, T M::*member) {
  return {name, member};
}

// Alternative I of a oneof held in a std::variant member. An occurrence of
// another alternative replaces the value; one of the same alternative merges.
template <uint32_t N, size_t I, class M, class Var>
struct OneofField {
  static constexpr uint32_t number = N;
  using member_type = Var;
  std::string_view name;
  Var M::*member;

  using T = std::variant_alternative_t<I, Var>;
  static constexpr uint32_t key = make_key(N, ValueCodec<T>::wire);

  DecodeStatus decode(M& m, WireType wt, Reader& r, const uint8_t*, int budget) const {
    if (wt != ValueCodec<T>::wire) return wrong_wire_type(wt, ValueCodec<T>::wire);
    Var& v = m.*member;
    if (v.index() != I) v.template emplace<I>();
    return ValueCodec<T>::decode(*std::get_if<I>(&v), r, budget);
  }
  size_t len(const M& m, LengthTape& t) const {
    const T* v = std::get_if<I>(&(m.*member));
    return v ? varint_len(key) + value_len(*v, t) : 0;
  }
  void encode(const M& m, Writer& w) const {
    const T* v = std::get_if<I>(&(m.*member));
    if (!v) return;
    w.put_varint(key);
    ValueCodec<T>::write(*v, w);
  }
};

template <uint32_t N, size_t I, class M, class Var>
constexpr OneofField<N, I, M, Var> oneof(std::string_view name, Var M::*member) {
  return {name, member};
}

// ---- required parts of a request --------------------------------------------

// A sub-message a request must carry, and the diagnostic line its absence
// writes (none when empty). A request's Schema lists its required parts, in
// the order they are checked, as `required`:
//
//   static constexpr auto required = document_request_parts<R>();
template <class M, class T>
struct RequiredPart {
  std::optional<T> M::*member;
  std::string_view missing_line;
};

template <class M, class T>
constexpr RequiredPart<M, T> required_part(std::optional<T> M::*member,
                                           std::string_view missing_line = {}) {
  return {member, missing_line};
}

// The parts of every request that carries a document: doc, context, attrs.
template <class R>
constexpr auto document_request_parts() {
  return std::make_tuple(required_part(&R::doc, "Missing $req.doc"),
                         required_part(&R::context, "Missing $req.ctx"),
                         required_part(&R::attrs, "Missing $req.attrs"));
}

template <class T>
concept Request = Message<T> && requires { Schema<T>::required; };

// ---- the generic message functions -----------------------------------------

// Reads the fields of `m` until `end`; `budget` is the nesting budget of these fields.
template <class M>
DecodeStatus merge_fields(Reader& r, M& m, const uint8_t* end, int budget) {
  while (r.p < end) {
    uint32_t number;
    WireType wt;
    QEL_DECODE_TRY(read_key(r, number, wt));
    DecodeStatus status;
    const bool known = std::apply(
        [&](const auto&... f) {
          return ((f.number == number &&
                   (status = f.decode(m, wt, r, end, budget),
                    status.ok() || (status.add_path(Schema<M>::name, f.name), true))) ||
                  ...);
        },
        Schema<M>::fields);
    if (!known) status = skip_field(r, wt, number, budget);
    if (!status.ok()) return status;
  }
  return {};
}

// Length of the message's body, without its own key and length prefix; the
// lengths of the messages inside it go on the tape.
template <class M>
size_t encoded_len(const M& m, LengthTape& t) {
  return std::apply([&](const auto&... f) { return (size_t{0} + ... + f.len(m, t)); },
                    Schema<M>::fields);
}

template <class M>
void encode_fields(const M& m, Writer& w) {
  std::apply([&](const auto&... f) { (f.encode(m, w), ...); }, Schema<M>::fields);
}

// ---- maps sorted after decoding ----------------------------------------------

namespace detail {

template <class T>
constexpr bool holds_appended_maps();

template <class Fields>
struct FieldsHoldAppendedMaps;
template <class... F>
struct FieldsHoldAppendedMaps<std::tuple<F...>> {
  static constexpr bool value = (holds_appended_maps<typename F::member_type>() || ...);
};

template <class T>
struct IsList : std::false_type {};
template <class T, std::size_t N>
struct IsList<SmallVector<T, N>> : std::true_type {};

template <class T>
struct IsVariant : std::false_type {};
template <class... Ts>
struct IsVariant<std::variant<Ts...>> : std::true_type {
  static constexpr bool holds_maps = (holds_appended_maps<Ts>() || ...);
};

// Presence of either form, inline or boxed.
template <class T>
struct IsOptional : IsBox<T> {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Whether a value of type T can hold an appended map, looked through at
// compile time so that normalize_maps skips every part without one.
template <class T>
constexpr bool holds_appended_maps() {
  if constexpr (AppendedMap<T>) return true;
  else if constexpr (requires { typename T::mapped_type; }) return holds_appended_maps<typename T::mapped_type>();
  else if constexpr (IsOptional<T>::value || IsList<T>::value) return holds_appended_maps<typename T::value_type>();
  else if constexpr (IsVariant<T>::value) return IsVariant<T>::holds_maps;
  else if constexpr (Message<T>) return FieldsHoldAppendedMaps<std::remove_cvref_t<decltype(Schema<T>::fields)>>::value;
  else return false;
}

}  // namespace detail

// Sorts every appended map inside `v` (FlatMap::normalize), the maps of the
// values of a map included.
template <class T>
void normalize_maps(T& v) {
  if constexpr (!detail::holds_appended_maps<T>()) {
    return;
  } else if constexpr (requires { typename T::mapped_type; }) {
    if constexpr (AppendedMap<T>) v.normalize();
    if constexpr (detail::holds_appended_maps<typename T::mapped_type>())
      for (auto& entry : v) normalize_maps(entry.second);
  } else if constexpr (detail::IsOptional<T>::value) {
    if (v) normalize_maps(*v);
  } else if constexpr (detail::IsList<T>::value) {
    for (auto& e : v) normalize_maps(e);
  } else if constexpr (detail::IsVariant<T>::value) {
    std::visit([](auto& alternative) { normalize_maps(alternative); }, v);
  } else {
    std::apply([&](const auto&... f) { (normalize_maps(v.*f.member), ...); }, Schema<T>::fields);
  }
}

// ---- memory handed back to the arena ---------------------------------------

// Empties `v` of everything it holds in `arena`, handing it back there: its
// boxed values and the borrowed rooms of its lists and maps, at every depth.
// Values on the heap are left as they are.
template <class T>
void give_back(T& v, Arena& arena) noexcept {
  if constexpr (IsBox<T>::value) {
    if (v) {
      give_back(*v, arena);
      v.reset_into(arena);
    }
  } else if constexpr (requires { typename T::mapped_type; } || detail::IsList<T>::value) {
    for (auto& e : v) {
      if constexpr (requires { typename T::mapped_type; }) give_back(e.second, arena);
      else give_back(e, arena);
    }
    const size_t bytes = v.capacity() * sizeof(typename T::value_type);
    if (auto* room = v.release_borrowed_room()) arena.give_back(room, bytes);
  } else if constexpr (detail::IsOptional<T>::value) {
    if (v) give_back(*v, arena);
  } else if constexpr (detail::IsVariant<T>::value) {
    std::visit([&arena](auto& alternative) { give_back(alternative, arena); }, v);
  } else if constexpr (Message<T>) {
    std::apply([&](const auto&... f) { (give_back(v.*f.member, arena), ...); }, Schema<T>::fields);
  }
}

// ---- whole messages: the one way in and out -------------------------------

// Decodes a whole top-level message (the fields of a request get the budget
// 100). Its maps are sorted once at the end, whether decoding succeeded or not.
// Boxed values go to `arena`, which must outlive `m`, or to the heap.
template <class M>
DecodeResult decode_message(const uint8_t* data, size_t size, M& m, Arena* arena = nullptr) {
  Reader r{data, data + size, arena};
  DecodeResult result(merge_fields(r, m, r.end, 100));
  normalize_maps(m);
  return result;
}

template <class M>
DecodeResult decode_message(std::span<const uint8_t> in, M& m, Arena* arena = nullptr) {
  return decode_message(in.data(), in.size(), m, arena);
}

// Encodes a whole message into a buffer of exactly its length, written once:
// one length pass measures every message inside, then the write pass.
// `Buf` is a contiguous byte container made from its size: Bytes, std::string
// or the buffer handed to the host.
template <class Buf = Bytes, class M>
Buf encode_message(const M& m) {
  LengthTape tape;
  const size_t n = encoded_len(m, tape);
  Buf out = [n] {
    if constexpr (std::is_constructible_v<Buf, size_t, char>) return Buf(n, '\0');
    else return Buf(n);
  }();
  Writer w(reinterpret_cast<uint8_t*>(out.data()), n, tape);
  encode_fields(m, w);
  assert(w.left() == 0 && w.all_lengths_read());
  return out;
}

}  // namespace qel::messages
