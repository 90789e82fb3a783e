// The reference library's bytes of a message with its map entries in a fixed
// order, so that they can be compared byte for byte with our sorted encoding.
#pragma once

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <string>

namespace qel::test {

template <class PB>
std::string deterministic(const PB& pb) {
  std::string out;
  google::protobuf::io::StringOutputStream stream(&out);
  google::protobuf::io::CodedOutputStream coded(&stream);
  coded.SetSerializationDeterministic(true);
  pb.SerializeToCodedStream(&coded);
  coded.Trim();
  return out;
}

}  // namespace qel::test
