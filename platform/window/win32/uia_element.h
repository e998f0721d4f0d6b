#pragma once
// The UI Automation view of a window's accessible model: one provider per
// part, named by the part's key (0 is the window, the fragment root whose
// host is the HWND). Providers are made on demand and may outlive their
// part; each call reads the model afresh. Internal.
#include <atomic>
#include <memory>

#include "platform/window/win32/access_link.h"
#include "platform/window/win32/uia_api.h"

namespace plat::detail {

// UI Automation's control type of a part of the model.
CONTROLTYPEID UiaControlType(AccessRole role);

class UiaElement final : public IRawElementProviderSimple,
                         public IRawElementProviderFragment,
                         public IRawElementProviderFragmentRoot,
                         public IInvokeProvider,
                         public IRangeValueProvider {
 public:
  UiaElement(std::shared_ptr<AccessLink> link, int key);

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IRawElementProviderSimple
  HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override;
  HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** out) override;
  HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* out) override;
  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) override;

  // IRawElementProviderFragment
  HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection direction,
                                     IRawElementProviderFragment** out) override;
  HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** out) override;
  HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* out) override;
  HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** out) override;
  HRESULT STDMETHODCALLTYPE SetFocus() override;
  HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** out) override;

  // IRawElementProviderFragmentRoot (the window's element only)
  HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(double x, double y,
                                                     IRawElementProviderFragment** out) override;
  HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** out) override;

  // IInvokeProvider (parts with a default action)
  HRESULT STDMETHODCALLTYPE Invoke() override;

  // IRangeValueProvider (parts with a value), read only
  HRESULT STDMETHODCALLTYPE SetValue(double value) override;
  HRESULT STDMETHODCALLTYPE get_Value(double* out) override;
  HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* out) override;
  HRESULT STDMETHODCALLTYPE get_Maximum(double* out) override;
  HRESULT STDMETHODCALLTYPE get_Minimum(double* out) override;
  HRESULT STDMETHODCALLTYPE get_LargeChange(double* out) override;
  HRESULT STDMETHODCALLTYPE get_SmallChange(double* out) override;

 private:
  ~UiaElement() = default;
  // The model with this part in it; an error when the window cannot answer
  // or the part is gone.
  HRESULT Read(AccessTree& tree, const AccessNode*& node) const;
  HRESULT GiveElement(int key, IRawElementProviderFragment** out) const;
  // One number of the part's value (0 when it has none).
  HRESULT ReadValue(double AccessValue::*field, double* out) const;

  std::atomic<ULONG> references_{1};
  std::shared_ptr<AccessLink> link_;
  int key_;
};

}  // namespace plat::detail
