// Base64 (RFC 4648, standard alphabet, padded) for storing bytes as text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text {

std::string Base64Encode(const std::vector<std::uint8_t>& bytes);

// nullopt for anything Base64Encode would not have written: a length that is
// not a multiple of four, a character outside the alphabet, misplaced padding
// or padding bits that are not zero.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view encoded);

}  // namespace text
