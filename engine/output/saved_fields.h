// The byte form of what a checkpoint keeps: numbers as their little-endian
// bytes (the machine's own: the processes of a run and its resumptions run
// on one kind of machine), texts as their length and bytes.  The outputs'
// states and the checkpoint file are both written and read through these,
// so the two directions cannot drift apart.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

template <class T>
void PutField(std::string& bytes, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

inline void PutTextField(std::string& bytes, std::string_view text) {
  PutField(bytes, static_cast<std::uint64_t>(text.size()));
  bytes.append(text);
}

// Each takes the next field from the front of bytes; false, and nothing
// taken, when bytes hold too few.
template <class T>
bool TakeField(std::string_view& bytes, T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (bytes.size() < sizeof value) return false;
  std::memcpy(&value, bytes.data(), sizeof value);
  bytes.remove_prefix(sizeof value);
  return true;
}

inline bool TakeTextField(std::string_view& bytes, std::string& text) {
  std::uint64_t size = 0;
  std::string_view rest = bytes;
  if (!TakeField(rest, size) || rest.size() < size) return false;
  text.assign(rest.data(), size);
  rest.remove_prefix(size);
  bytes = rest;
  return true;
}

}  // namespace engine
