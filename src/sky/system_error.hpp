#pragma once

#include <string>

namespace ocultacoes::sky {

/// A Portuguese description of a system error number (strerror follows the
/// locale, and the commands speak Portuguese whatever it is): the one text
/// of each reason for the files every layer above opens.
std::string systemErrorText(int errorNumber);

}  // namespace ocultacoes::sky
