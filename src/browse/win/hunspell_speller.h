// The spelling dictionary: Hunspell with a dictionary pair "<name>.aff" and
// "<name>.dic" (Debian's en_US beside the program).
#pragma once

#include <memory>
#include <string>

#include "text/spelling.h"

namespace browse::win {

constexpr char kDictionaryName[] = "en_US";

// The dictionary of the folder (UTF-8, any letters); nullptr when either
// file is missing or is no dictionary.
std::unique_ptr<text::Speller> OpenHunspell(const std::string& folder,
                                            const std::string& name = kDictionaryName);

}  // namespace browse::win
