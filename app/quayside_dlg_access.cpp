// The wizard as a screen reader is told: the frame named by its title; the
// screen's lines (a heading, text, the status line announced politely); the
// buttons and language flags in the Tab order; the download's progress.
#include <algorithm>
#include <cmath>

#include "app/quayside_dlg.h"
#include "app/wizard_access.h"
#include "online/download_progress.h"
#include "platform/core/time.h"
#include "platform/core/wide_text.h"
#include "ui/spoken_text.h"

void CQuaysideDlg::OnDescribe(plat::AccessTree& tree) {
  CSkinDialog::OnDescribe(tree);  // the frame and its buttons
  tree.screen = m_screenSerial;
  std::vector<plat::AccessNode> parts;
  for (int i = 0; i < kLineCount; ++i) {
    const std::wstring text = SpokenText(GetLine(i));
    if (text.empty()) continue;
    plat::AccessNode line;
    line.key = kLineKeyBase + i;
    line.name = plat::EncodeUtf8(text);
    line.role = i == 0 ? plat::AccessRole::kHeading : plat::AccessRole::kLabel;
    line.bounds = m_lineRects[i];
    if (i == kStatusLine) {
      line.role = plat::AccessRole::kStatusBar;
      line.live = plat::AccessLive::kPolite;
      if (m_wizardState == WIZARD_STATE_CONNECT_PSP) line.bounds = m_connectStatusRect;
    }
    parts.push_back(std::move(line));
  }
  std::vector<plat::AccessNode> status;
  if (!parts.empty() && parts.back().key == kLineKeyBase + kStatusLine) {
    status.push_back(std::move(parts.back()));
    parts.pop_back();
  }
  // The buttons and the flags, in the Tab order.
  parts.insert(parts.end(), tree.children.begin(), tree.children.end());
  if (m_wizardState == WIZARD_STATE_INSTALLING) {
    const double percent = std::clamp<double>(m_progressPercent.load(), 0.0, 100.0);
    plat::AccessNode bar;
    bar.key = kProgressKey;
    bar.role = plat::AccessRole::kProgressBar;
    bar.value = plat::AccessValue{std::floor(percent), 0, 100};
    if (percent > 0) {
      const std::wstring amount =
          DownloadProgressText(m_progressBytes, m_expectedBytes.load(), m_progressSpeed);
      bar.description = plat::EncodeUtf8(m_amountPacer.Pace(percent, amount, plat::TickMs()));
    } else {
      m_amountPacer.Reset();
    }
    bar.bounds = m_progressRect;
    parts.push_back(std::move(bar));
  }
  parts.insert(parts.end(), status.begin(), status.end());
  tree.children = std::move(parts);
}
