/*
 * Gives a screen reader what the language tables lack: a flag entry's language name, empty outside
 * 0..5, and the download amount text, paced so it changes rarely.
 */
#include "app/wizard_access.h"

#include <array>

const char* FlagName(int entry) {
  static constexpr std::array<const char*, 6> kNames = {"English", "Français", "Deutsch",
                                                        "Español", "Italiano", "中文"};
  return entry >= 0 && entry < static_cast<int>(kNames.size()) ? kNames[entry] : "";
}

const std::wstring& AmountPacer::Pace(double percent, const std::wstring& text,
                                      std::uint64_t nowMs) {
  constexpr std::uint64_t kSpacingMs = 5000;
  const int tenth = static_cast<int>(percent / 10.0);
  // Example: 37% then 42% is tenth 3 then 4, so the new text is told at once, even within 5 s.
  if (!m_told || nowMs - m_told->atMs >= kSpacingMs || tenth != m_told->tenth)
    m_told = Told{text, nowMs, tenth};
  return m_told->text;
}
