#include "ui/spoken_text.h"

#include <cwctype>

namespace {

bool IsBlankOrDot(wchar_t c) {
  return c == L'.' || std::iswspace(static_cast<wint_t>(c));
}

}  // namespace

std::wstring SpokenText(std::wstring_view markup) {
  std::wstring text;
  for (std::size_t i = 0; i < markup.size(); ++i) {
    wchar_t c = markup[i];
    if (c == L'\\' && i + 1 < markup.size()) {
      const std::wstring_view rest = markup.substr(i + 1);
      if (rest.starts_with(L"\\")) {
        ++i;
      } else if ((rest.starts_with(L"fs") || rest.starts_with(L"fc")) && rest.size() > 2) {
        i += 3;  // the code and its digit
        continue;
      } else if (rest.starts_with(L"vr")) {
        i += 2;
        while (i + 1 < markup.size() && std::iswdigit(static_cast<wint_t>(markup[i + 1]))) ++i;
        continue;
      }
    }
    if (std::iswspace(static_cast<wint_t>(c))) c = L' ';
    if (c == L' ' && (text.empty() || text.back() == L' ')) continue;
    text.push_back(c);
  }
  // Dots in front frame an animation: they go, with those behind. Behind
  // alone, an ellipsis goes and a full stop stays.
  std::size_t begin = 0;
  while (begin < text.size() && IsBlankOrDot(text[begin])) ++begin;
  const bool framed = text.substr(0, begin).find(L'.') != std::wstring::npos;
  std::size_t end = text.size();
  while (end > begin && text[end - 1] == L' ') --end;
  std::size_t dots = end;
  while (dots > begin && IsBlankOrDot(text[dots - 1])) --dots;
  if (framed || end - dots > 1) end = dots;
  return text.substr(begin, end - begin);
}
