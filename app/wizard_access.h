#pragma once
// The wizard's words for a screen reader that the language tables do not
// hold, and the pace at which the download's amount is told.
#include <cstdint>
#include <optional>
#include <string>

// The name of the language of flag entry (0..5), in that language.
const char* FlagName(int entry);

// Keys of the wizard's parts that are not controls.
constexpr int kLineKeyBase = 10000;  // + line number 0..3
constexpr int kProgressKey = 10010;
constexpr int kFlagKeyBase = 10100;  // + flag entry 0..5

// The amount text of the download, held back so that a listener hears it at
// most every 5 s, or when the download passes into another tenth.
class AmountPacer {
 public:
  // The text to tell now: `text` when it is time, else the one told last.
  const std::wstring& Pace(double percent, const std::wstring& text, std::uint64_t nowMs);
  void Reset() { m_told.reset(); }

 private:
  struct Told {
    std::wstring text;
    std::uint64_t atMs = 0;
    int tenth = 0;
  };
  std::optional<Told> m_told;
  std::wstring m_empty;
};
