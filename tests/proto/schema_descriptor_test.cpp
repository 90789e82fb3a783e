// Every message the library declares against the descriptor protoc builds from
// proto/qelcore.proto: the same message names, field numbers, field names,
// types, presence, repeated and map fields and oneofs, nested messages
// included, so that the code and the schema the hosts compile cannot drift.
// A new message costs one entry in the list at the bottom.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "messages/cash.hpp"
#include "messages/order.hpp"
#include "messages/refund.hpp"
#include "messages/report.hpp"
#include "messages/rollback.hpp"
#include "messages/sale.hpp"
#include "qelcore.pb.h"

namespace qel::messages {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;

// Messages of the schema file that no declaration here covers: the error
// reply is written by the error catalogue's own encoder.
const std::set<std::string> kNotDeclared = {"ErrorReply"};

const Descriptor* find(std::string_view name) {
  return google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(
      "qelcore." + std::string(name));
}

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsOptional<qel::Box<T>> : std::true_type {};

class SchemaChecker {
 public:
  template <class M>
  void message() {
    const std::string name(Schema<M>::name);
    if (!seen_.insert(name).second) return;
    const Descriptor* d = find(name);
    ASSERT_NE(d, nullptr) << name << " is missing from the schema file";
    int declared = 0;
    uint32_t last = 0;
    std::apply([&](const auto&... f) { ((check(d, f), ++declared, in_order(d, f.number, last)), ...); },
               Schema<M>::fields);
    EXPECT_EQ(declared, d->field_count()) << name << ": fields of the schema file left undeclared";
  }

  const std::set<std::string>& seen() const { return seen_; }

 private:
  void in_order(const Descriptor* d, uint32_t number, uint32_t& last) {
    EXPECT_GT(number, last) << d->name() << ": fields out of increasing number at " << number;
    last = number;
  }

  template <uint32_t N, class M, class T>
  void check(const Descriptor* d, const Field<N, M, T>& f) {
    const FieldDescriptor* fd = d->FindFieldByNumber(static_cast<int>(N));
    const std::string where = d->name() + "." + std::string(f.name) + " = " + std::to_string(N);
    ASSERT_NE(fd, nullptr) << where << " is missing from the schema file";
    EXPECT_EQ(fd->name(), f.name) << where;
    EXPECT_EQ(fd->real_containing_oneof(), nullptr) << where << " is a oneof in the schema file";
    shape<T>(fd, where);
  }

  template <uint32_t N, size_t I, class M, class Var>
  void check(const Descriptor* d, const OneofField<N, I, M, Var>& f) {
    const FieldDescriptor* fd = d->FindFieldByNumber(static_cast<int>(N));
    const std::string where = d->name() + "." + std::string(f.name) + " = " + std::to_string(N);
    ASSERT_NE(fd, nullptr) << where << " is missing from the schema file";
    ASSERT_NE(fd->real_containing_oneof(), nullptr) << where << " is no oneof in the schema file";
    EXPECT_EQ(fd->real_containing_oneof()->name(), f.name) << where;
    EXPECT_FALSE(fd->is_repeated()) << where;
    value<std::variant_alternative_t<I, Var>>(fd, where);
  }

  // The member's shape: plain, with presence, repeated or map.
  template <class T>
  void shape(const FieldDescriptor* fd, const std::string& where) {
    if constexpr (IsOptional<T>::value) {
      EXPECT_FALSE(fd->is_repeated()) << where;
      EXPECT_TRUE(fd->has_presence()) << where << " has no presence in the schema file";
      value<typename T::value_type>(fd, where);
    } else if constexpr (std::is_same_v<T, Bytes> || std::is_same_v<T, Text> ||
                         std::is_arithmetic_v<T>) {
      EXPECT_FALSE(fd->is_repeated()) << where;
      EXPECT_FALSE(fd->has_presence()) << where << " has presence in the schema file";
      value<T>(fd, where);
    } else if constexpr (requires { typename T::key_type; typename T::mapped_type; }) {
      static_assert(std::is_same_v<typename T::key_type, Text>);
      ASSERT_TRUE(fd->is_map()) << where << " is no map in the schema file";
      EXPECT_EQ(fd->message_type()->map_key()->type(), FieldDescriptor::TYPE_STRING) << where;
      value<typename T::mapped_type>(fd->message_type()->map_value(), where + " (map value)");
    } else if constexpr (requires { typename T::value_type; typename T::allocator_type; }) {
      EXPECT_TRUE(fd->is_repeated() && !fd->is_map()) << where << " is not repeated in the schema file";
      value<typename T::value_type>(fd, where);
    } else {
      // A message member without presence would be left out when all its
      // fields are defaults, which breaks the encoding rules.
      static_assert(!Message<T>, "a message field needs std::optional");
      ADD_FAILURE() << where << ": no field kind for this member type";
    }
  }

  // The type of one element.
  template <class T>
  void value(const FieldDescriptor* fd, const std::string& where) {
    using Type = FieldDescriptor::Type;
    if constexpr (messages::IsBox<T>::value) {
      value<typename T::value_type>(fd, where);  // a boxed map value
    } else if constexpr (Message<T>) {
      ASSERT_EQ(fd->type(), FieldDescriptor::TYPE_MESSAGE) << where;
      EXPECT_EQ(fd->message_type()->full_name(), "qelcore." + std::string(Schema<T>::name)) << where;
      message<T>();
      return;
    } else {
      const Type expected = std::is_same_v<T, bool>                ? FieldDescriptor::TYPE_BOOL
                            : std::is_same_v<T, int32_t>           ? FieldDescriptor::TYPE_INT32
                            : std::is_same_v<T, int64_t>           ? FieldDescriptor::TYPE_INT64
                            : std::is_same_v<T, uint32_t>          ? FieldDescriptor::TYPE_UINT32
                            : std::is_same_v<T, uint64_t>          ? FieldDescriptor::TYPE_UINT64
                            : std::is_same_v<T, Text>              ? FieldDescriptor::TYPE_STRING
                                                                   : FieldDescriptor::TYPE_BYTES;
      static_assert(std::is_arithmetic_v<T> || std::is_same_v<T, Text> || std::is_same_v<T, Bytes>);
      EXPECT_EQ(fd->type(), expected) << where << ": the schema file has " << fd->type_name();
    }
  }

  std::set<std::string> seen_;
};

template <class... M>
void check_all(SchemaChecker& c) {
  (c.message<M>(), ...);
}

TEST(SchemaDescriptor, EveryDeclaredMessageMatchesTheSchemaFile) {
  SchemaChecker checker;
  // The top-level messages; the messages they hold are checked through them.
  check_all<DepositRequest, DepositResponse, WithdrawRequest, WithdrawResponse,
            CardHolderWithdrawRequest, CardHolderWithdrawResponse,
            SaleRequest, SaleResponse,
            RefundRequest, RefundResponse,
            RollbackRequest, RollbackResponse,
            ReportRequest, ReportResponse,
            OrderRequest, OrderResponse, OrderSumRecord>(checker);

  // Every message of the schema file is declared, or named as not declared.
  const google::protobuf::FileDescriptor* file = qelcore::DepositRequest::descriptor()->file();
  for (int i = 0; i < file->message_type_count(); ++i) {
    const std::string& name = file->message_type(i)->name();
    EXPECT_TRUE(checker.seen().count(name) || kNotDeclared.count(name))
        << name << " of the schema file is declared nowhere";
  }
}

}  // namespace
}  // namespace qel::messages
