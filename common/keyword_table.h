// How every scanner of the system looks a word up: a fixed table of rows,
// each with its Name, searched in order, letters A to Z compared without
// regard to their case.  A row carries whatever its scanner needs (a
// token code, a value, an action); the search is the same for all.
#pragma once

#include <span>
#include <string_view>

#include "common/character_class.h"

namespace common {

// The first row of table whose Name is word, or nullptr.
template <class Row>
constexpr const Row* FindKeyword(std::span<const Row> table, std::string_view word) {
  for (const Row& row : table)
    if (SameWordIgnoringCase(row.Name, word)) return &row;
  return nullptr;
}

template <class Row, std::size_t N>
constexpr const Row* FindKeyword(const Row (&table)[N], std::string_view word) {
  return FindKeyword(std::span<const Row>(table), word);
}

}  // namespace common
