#pragma once

namespace ocultacoes::testing {

// Under AddressSanitizer memory and time are not the program's own: shadow
// memory, the quarantine of freed blocks, checks on every access. Tests of
// memory or speed figures skip their bounds then.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace ocultacoes::testing
