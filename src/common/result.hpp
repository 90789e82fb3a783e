// A value or an error, the return type of every fallible step of the library.
// Errors are plain values; nothing is thrown between layers.
#pragma once

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace qel {

// Wraps an error so that `return Err{e};` converts to any Result with that error type.
template <class E>
struct Err {
  E error;
};
template <class E>
Err(E) -> Err<E>;

template <class T, class E>
class [[nodiscard]] Result {
 public:
  Result(T&& value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(const T& value) : v_(std::in_place_index<0>, value) {}
  // A default value built in place, to be filled where it stands: a large
  // value then never moves.
  explicit Result(std::in_place_t) : v_(std::in_place_index<0>) {}
  template <class E2>
    requires std::is_convertible_v<E2, E>
  Result(Err<E2> e) : v_(std::in_place_index<1>, E(std::move(e.error))) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return *std::get_if<0>(&v_); }
  const T& value() const& { assert(ok()); return *std::get_if<0>(&v_); }
  T&& value() && { assert(ok()); return std::move(*std::get_if<0>(&v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() & { assert(!ok()); return *std::get_if<1>(&v_); }
  const E& error() const& { assert(!ok()); return *std::get_if<1>(&v_); }
  E&& error() && { assert(!ok()); return std::move(*std::get_if<1>(&v_)); }

 private:
  std::variant<T, E> v_;
};

// Result of a step that yields nothing on success.
struct Unit {
  friend bool operator==(Unit, Unit) = default;
};

template <class E>
using Status = Result<Unit, E>;

inline constexpr Unit ok_unit{};

}  // namespace qel

// Propagates the error of a Result-returning expression, else evaluates to nothing.
#define QEL_TRY(expr)                                  \
  do {                                                 \
    auto qel_try_r_ = (expr);                          \
    if (!qel_try_r_.ok()) return ::qel::Err{std::move(qel_try_r_).error()}; \
  } while (0)

// Binds the value of a Result-returning expression or propagates its error.
#define QEL_TRY_ASSIGN(lhs, expr)                      \
  auto QEL_CONCAT_(qel_try_v_, __LINE__) = (expr);     \
  if (!QEL_CONCAT_(qel_try_v_, __LINE__).ok())         \
    return ::qel::Err{std::move(QEL_CONCAT_(qel_try_v_, __LINE__)).error()}; \
  lhs = std::move(QEL_CONCAT_(qel_try_v_, __LINE__)).value()
#define QEL_CONCAT_(a, b) QEL_CONCAT_INNER_(a, b)
#define QEL_CONCAT_INNER_(a, b) a##b
