// std::source_location for clang 14 over libstdc++ 12, which offers it only to compilers that have
// __builtin_source_location, and for the page's C++ library, which has none. Forced into every file
// of the fuzzing build, included by the page's <source_location> (compat/std); elsewhere it is
// inert.
#pragma once

#include <version>

#if !defined(__cpp_lib_source_location) && defined(__clang__) && !__has_builtin(__builtin_source_location)

#include <cstdint>

namespace std {

/// The call site of `current()`: file, function, line and column, as the standard type gives them.
struct source_location {
  /// The location of the expression that calls it (through the default arguments).
  static constexpr source_location current(const char* file = __builtin_FILE(),
                                           const char* function = __builtin_FUNCTION(),
                                           uint_least32_t line = __builtin_LINE(),
                                           uint_least32_t column = __builtin_COLUMN()) noexcept {
    source_location location;
    location.file_ = file;
    location.function_ = function;
    location.line_ = line;
    location.column_ = column;
    return location;
  }

  constexpr source_location() noexcept = default;

  /// The line, counted from 1; 0 for a default-made location.
  [[nodiscard]] constexpr uint_least32_t line() const noexcept { return line_; }
  /// The column, counted from 1; 0 when unknown.
  [[nodiscard]] constexpr uint_least32_t column() const noexcept { return column_; }
  /// The source file's name as the compiler was given it.
  [[nodiscard]] constexpr const char* file_name() const noexcept { return file_; }
  /// The enclosing function's name.
  [[nodiscard]] constexpr const char* function_name() const noexcept { return function_; }

 private:
  const char* file_ = "";
  const char* function_ = "";
  uint_least32_t line_ = 0;
  uint_least32_t column_ = 0;
};

}  // namespace std

#endif
