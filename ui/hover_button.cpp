/*
 * Draws a skinned push button from one face bitmap per state, and follows the pointer and keys to
 * choose that state and to tell the parent when a press completes. Setters that may run off the
 * window thread take m_pictureLock and then Invalidate. Draw takes the same lock while it picks a
 * face, writes the caption into it and copies it out. Each Face keeps its loaded source and a
 * scaled copy with the caption drawn in; At rebuilds the copy when the scale changes, and Write
 * skips the drawing when nothing has changed. The caption font comes from the button's own font,
 * else the shared one, else the canvas font.
 */
#include "ui/hover_button.h"

#include "platform/core/wide_text.h"

#include <algorithm>

#include "platform/window/display.h"
#include "ui/resources.h"

namespace {

// The caption font every button without its own uses, when one was made.
std::mutex gSharedFontMutex;
// Being a shared_ptr, a font copied out by SharedFont stays alive through a draw even if
// SetButtonFont or ResetSharedButtonFont replaces or drops it meanwhile.
std::shared_ptr<const plat::Font> gSharedFont;

std::shared_ptr<const plat::Font> SharedFont() {
  std::lock_guard lock(gSharedFontMutex);
  return gSharedFont;
}

// Compares only the four fields SetButtonFont sets, so two specs that differ in any other field
// count as the same in Write's check.
bool SameFont(const plat::FontSpec& a, const plat::FontSpec& b) {
  return a.face == b.face && a.height == b.height && a.width == b.width && a.weight == b.weight;
}

}  // namespace

void ResetSharedButtonFont() {
  std::lock_guard lock(gSharedFontMutex);
  gSharedFont.reset();
}

// An id of 0 or a failed load leaves an empty source. Clearing picture and text makes At and Write
// rebuild the face on the next draw.
void ZNCHoverButton::Face::Load(unsigned id) {
  Picture loaded = id != 0 ? LoadResourceBitmap(id) : nullptr;
  source = loaded ? std::move(*loaded) : plat::Bitmap();
  picture = plat::Bitmap();
  text.clear();
}

void ZNCHoverButton::Face::Write(const std::wstring& caption, plat::ColorRef inColour,
                                 plat::Point where, const plat::Font& inFont, plat::Scale scale) {
  // The caption is already in this picture at this scale, in this colour, place and font, so it is
  // not drawn over itself again.
  if (!picture.empty() && picture.scale() == scale && caption == text && inColour == colour &&
      where == at && SameFont(inFont.spec(), font)) {
    return;
  }
  // At runs first: when it rebuilds the picture from the source it clears text, so the caption
  // goes onto a clean face.
  plat::Canvas canvas(At(scale));  // its own canvas: nobody else's state to keep
  canvas.SelectFont(&inFont);
  canvas.SetBackgroundMode(plat::Canvas::Background::kTransparent);
  canvas.SetTextColour(inColour);
  canvas.TextOut(where, caption);
  text = caption;
  colour = inColour;
  at = where;
  font = inFont.spec();
}

// Example: a face built at scale 1 and then drawn at scale 2 gets a new picture of the source's
// layout size at scale 2, with the source copied in and the caption forgotten, so the next Write
// draws it afresh.
plat::Bitmap& ZNCHoverButton::Face::At(plat::Scale scale) {
  if (picture.empty() || picture.scale() != scale) {
    picture = plat::Bitmap::ForScale(source.layoutSize(), scale);
    plat::Canvas(picture).Copy({0, 0}, source);
    text.clear();
  }
  return picture;
}

// SetCaption with empty text resets the state and stores the colours. SetBitmaps with
// keepWindowSize then loads the faces and sets the size, with no resize, before Attach creates the
// window.
ZNCHoverButton::ZNCHoverButton(int id, const FaceSet& faces, const CaptionColours& colours)
    : m_id(id) {
  SetCaption(L"", colours);
  SetBitmaps(faces, true);
  SetFocusable(true);
}

ZNCHoverButton::~ZNCHoverButton() = default;

bool ZNCHoverButton::Attach(plat::Window& parent, const plat::Rect& bounds) {
  return Create(parent, m_id, bounds);
}

void ZNCHoverButton::SetBitmaps(const FaceSet& faces, bool keepWindowSize) {
  {
    std::lock_guard lock(m_pictureLock);
    // All four faces are cleared first, so a face that the new set leaves out keeps no old
    // picture.
    for (Face* face : {&m_normalPicture, &m_hoverPicture, &m_pressedPicture, &m_disabledPicture})
      face->Load(0);
    // With no normal face the size is 0, Inside is never true, and Draw stops at the empty source.
    if (faces.normal == 0) {
      m_width = 0;
      m_height = 0;
      Invalidate();
      return;
    }
    m_normalPicture.Load(faces.normal);
    m_hoverPicture.Load(faces.hover);
    m_pressedPicture.Load(faces.pressed);
    const plat::Bitmap& n = m_normalPicture.source;
    const plat::Bitmap& h = m_hoverPicture.source;
    const plat::Bitmap& p = m_pressedPicture.source;
    // Example: normal 80x30, hover 82x30 and pressed 80x28 give a button of 80x28.
    m_width = std::min({n.width(), h.width(), p.width()});
    m_height = std::min({n.height(), h.height(), p.height()});
    if (faces.disabled != 0) m_disabledPicture.Load(faces.disabled);
  }
  // The resize runs after the lock is released.
  if (!keepWindowSize) ResizeToPicture();
  Invalidate();
}

void ZNCHoverButton::ResizeToPicture() {
  // Off the window thread, clearing m_placementKnown makes the next Draw resize the button.
  if (!plat::IsWindowThread()) {
    // The window's thread resizes the button when it next draws it.
    m_placementKnown = false;
    Invalidate();
    return;
  }
  plat::Window* parent = this->parent();
  // The button resizes only when the parent's control under m_id is this button.
  if (parent != nullptr && parent->FindControl(m_id) == this) Resize(pictureSize());
}

// The disabled face and m_width and m_height stay as they are.
void ZNCHoverButton::ReplacePictures(unsigned normalId, unsigned hoverId, unsigned pressedId) {
  {
    std::lock_guard lock(m_pictureLock);
    m_normalPicture.Load(normalId);
    m_hoverPicture.Load(hoverId);
    m_pressedPicture.Load(pressedId);
  }
  if (!plat::IsWindowThread()) {
    Invalidate();
    return;
  }
  // The flag lasts only for the synchronous paint in UpdateNow, which then skips the caption. Off
  // the window thread there is only an invalidate, so the later paint writes the caption.
  m_bareFaceOnce = true;
  UpdateNow();
  m_bareFaceOnce = false;
}

void ZNCHoverButton::SetCaption(const std::wstring& text, const CaptionColours& colours) {
  std::lock_guard lock(m_pictureLock);
  m_state = kNormal;
  m_pressed = false;
  m_captured = false;
  m_placementKnown = false;
  m_forcedState = kNone;
  // With m_parent cleared, SetVisualState stops invalidating the parent until Draw or
  // RedrawWithParent sets it again.
  m_parent = nullptr;
  m_font.reset();
  m_colours = colours;
  if (!text.empty()) m_caption = text;
  Invalidate();
}

std::wstring ZNCHoverButton::caption() const {
  std::lock_guard lock(m_pictureLock);
  return m_caption;
}

void ZNCHoverButton::SetAccessibleName(const std::wstring& name) {
  {
    std::lock_guard lock(m_pictureLock);
    m_accessibleName = name;
  }
  Invalidate();
}

void ZNCHoverButton::OnDescribe(plat::AccessNode& node) const {
  std::lock_guard lock(m_pictureLock);
  node.role = plat::AccessRole::kPushButton;
  // The caption is preferred; the accessible name is used only when the caption is empty.
  node.name = plat::EncodeUtf8(m_caption.empty() ? m_accessibleName : m_caption);
  node.clickable = true;
}

void ZNCHoverButton::SetCaptionOffset(int dx) {
  m_captionOffsetX = dx;
  Invalidate();
}

void ZNCHoverButton::SetButtonFont(const wchar_t* face, int height, int width, int weight,
                                   bool shared) {
  plat::FontSpec spec = plat::StockFontSpec();
  spec.height = height;
  spec.width = width;
  spec.weight = weight;
  // The face name is cut to 31 characters.
  spec.face = face != nullptr ? std::wstring(face).substr(0, 31) : L"Arial";
  if (shared) {
    // The font is built before the mutex is taken, so the lock covers only the swap.
    auto font = std::make_shared<const plat::Font>(spec);
    std::lock_guard lock(gSharedFontMutex);
    gSharedFont = std::move(font);
  } else {
    auto font = std::make_unique<plat::Font>(spec);
    std::lock_guard lock(m_pictureLock);
    m_font = std::move(font);
  }
  Invalidate();
}

void ZNCHoverButton::SetForcedState(VisualState state) {
  m_forcedState = state;
  // Draw copies m_forcedState into m_state, so the kNormal set here is replaced on the next paint.
  SetVisualState(kNormal);
  Invalidate();  // the forced face shows even when the state stayed the same
}

void ZNCHoverButton::SetVisualState(VisualState state) {
  // An unchanged state returns without invalidating, which is why SetForcedState invalidates by
  // itself.
  if (state == m_state) return;
  m_state = state;
  Invalidate();
  // The parent repaints the button's area without erasing it.
  if (plat::Window* parent = m_parent) parent->InvalidateRect(Bounds(), false);
}

bool ZNCHoverButton::Inside(plat::Point p) const {
  // Half-open: with a width of 80, x from 0 to 79 is inside.
  return p.x >= 0 && p.y >= 0 && p.x < m_width && p.y < m_height;
}

void ZNCHoverButton::Leave() {
  if (m_captured) {
    ReleaseCapture();
    m_captured = false;
  }
  SetVisualState(kNormal);
}

void ZNCHoverButton::OnMouseMove(const plat::MouseEvent& event) {
  if (!Inside(event.at)) {
    // While pressed, leaving keeps the capture, so a release outside is still seen and is not
    // counted as a click.
    if (!m_pressed) Leave();
    return;
  }
  // Capture is taken on the first move inside, so that a later move outside still arrives here and
  // reaches Leave.
  if (!m_captured) {
    SetCapture();
    m_captured = true;
  }
  // The button looks pressed only while the left button is down and the press began on it.
  // Entering with the button held from elsewhere shows hover.
  SetVisualState(event.leftDown && m_pressed ? kPressed : kHover);
}

void ZNCHoverButton::OnLeftDown(const plat::MouseEvent& event) {
  if (Inside(event.at)) {
    SetCapture();
    m_captured = true;
    m_pressed = true;
    SetVisualState(kPressed);
  } else {
    // A press outside the button, seen while captured, drops the capture and any press in
    // progress.
    Leave();
    m_pressed = false;
  }
}

void ZNCHoverButton::OnLeftUp(const plat::MouseEvent& event) {
  // Leave runs first, so the capture is released and the state is normal in every case. EndPress
  // then clicks only if a press was in progress and the release is inside.
  Leave();
  EndPress(Inside(event.at));
}

void ZNCHoverButton::EndPress(bool click) {
  // A second release or key click, without a press, notifies nothing.
  if (!m_pressed) return;
  m_pressed = false;
  if (click) NotifyParent(kButtonClicked);
}

void ZNCHoverButton::OnKeyPress() {
  m_pressed = true;
  SetVisualState(kPressed);
}

void ZNCHoverButton::OnKeyClick() {
  SetVisualState(kNormal);
  EndPress(true);
}

void ZNCHoverButton::OnKeyPressCancelled() {
  SetVisualState(kNormal);
  m_pressed = false;
}

void ZNCHoverButton::OnCaptureLost() {
  m_captured = false;
  SetVisualState(kNormal);
}

ZNCHoverButton::Face& ZNCHoverButton::FaceFor(VisualState state) {
  // When the button is disabled, the disabled face is used if one was loaded, else the normal
  // face.
  if (!IsEnabled()) return m_disabledPicture.source.empty() ? m_normalPicture : m_disabledPicture;
  switch (state) {
    case kHover:
      return m_hoverPicture;
    case kPressed:
      return m_pressedPicture;
    default:
      return m_normalPicture;
  }
}

void ZNCHoverButton::Draw(plat::Canvas& dc, bool ownWindow) {
  plat::Window* parent = this->parent();
  if (parent == nullptr || !IsVisible()) return;
  // A forced state overrides whatever the mouse set, on every draw.
  if (m_forcedState != kNone) m_state = m_forcedState.load();
  // On the first draw after SetCaption or an off-thread resize request, the parent is recorded and
  // the button takes its picture size.
  if (!m_placementKnown) {
    m_placementKnown = true;
    m_parent = parent;
    if (parent->FindControl(m_id) == this) Resize(pictureSize());
  }

  std::lock_guard lock(m_pictureLock);
  const VisualState state = m_state;
  Face& face = FaceFor(state);
  if (face.source.empty()) return;
  // The button's own window draws at the origin; the parent draws at the button's bounds.
  const plat::Point at = ownWindow ? plat::Point{} : plat::Point{Bounds().left, Bounds().top};
  if (!m_caption.empty() && !m_bareFaceOnce) {
    const std::shared_ptr<const plat::Font> shared = SharedFont();
    const plat::Font& font = m_font ? *m_font : shared ? *shared : dc.font();
    const plat::Size extent{font.TextWidth(m_caption), font.height()};
    // Example: width 80, text 40 wide, height 28, font 14 high and offset 0 put the caption at
    // (20, 7).
    const plat::Point where{(m_width / 2 - extent.width / 2) + m_captionOffsetX,
                            m_height / 2 - extent.height / 2};
    // The disabled colour takes precedence over the visual state.
    const plat::ColorRef colour = !IsEnabled()        ? m_colours.disabled
                                  : state == kHover   ? m_colours.hover
                                  : state == kPressed ? m_colours.pressed
                                                      : m_colours.normal;
    face.Write(m_caption, colour, where, font, dc.scale());
  }
  // The copy is clipped to the smaller of the button size and the face's source size.
  dc.Copy(at, face.At(dc.scale()),
          {0, 0, std::min<int>(m_width, face.source.width()),
           std::min<int>(m_height, face.source.height())});
}

void ZNCHoverButton::OnPaint(plat::Bitmap& face) {
  plat::Canvas canvas(face);
  Draw(canvas, true);
}

void ZNCHoverButton::RedrawWithParent() {
  plat::Window* parent = this->parent();
  // Records the parent when no draw has done so yet, so state changes invalidate it from now on.
  if (m_parent == nullptr) m_parent = parent;
  UpdateNow();
  if (parent != nullptr) parent->InvalidateRect(Bounds(), false);
}
