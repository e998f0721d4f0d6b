#pragma once
// The parts of UI Automation that MinGW's headers lack, declared from
// Microsoft's documented layouts: the Invoke and RangeValue pattern
// interfaces, the identifiers used here, and the flat functions of
// uiautomationcore.dll (import library made from uiautomationcore.def).
#include <ole2.h>
#include <oleacc.h>
#include <uiautomationcore.h>
#include <windows.h>

namespace plat::uia {

// WM_GETOBJECT's object id for a UI Automation provider.
constexpr LONG kRootObjectId = -25;

// Control types.
constexpr CONTROLTYPEID kButton = 50000;
constexpr CONTROLTYPEID kProgressBar = 50012;
constexpr CONTROLTYPEID kText = 50020;
constexpr CONTROLTYPEID kImage = 50006;
constexpr CONTROLTYPEID kGroup = 50026;
constexpr CONTROLTYPEID kWindow = 50032;
constexpr CONTROLTYPEID kPane = 50033;

// Properties.
constexpr PROPERTYID kRuntimeId = 30000;
constexpr PROPERTYID kBoundingRectangle = 30001;
constexpr PROPERTYID kProcessId = 30002;
constexpr PROPERTYID kControlType = 30003;
constexpr PROPERTYID kLocalizedControlType = 30004;
constexpr PROPERTYID kName = 30005;
constexpr PROPERTYID kHasKeyboardFocus = 30008;
constexpr PROPERTYID kIsKeyboardFocusable = 30009;
constexpr PROPERTYID kIsEnabled = 30010;
constexpr PROPERTYID kAutomationId = 30011;
constexpr PROPERTYID kClassName = 30012;
constexpr PROPERTYID kHelpText = 30013;
constexpr PROPERTYID kIsControlElement = 30016;
constexpr PROPERTYID kIsContentElement = 30017;
constexpr PROPERTYID kNativeWindowHandle = 30020;
constexpr PROPERTYID kIsOffscreen = 30022;
constexpr PROPERTYID kFrameworkId = 30024;
constexpr PROPERTYID kIsInvokePatternAvailable = 30031;
constexpr PROPERTYID kIsRangeValuePatternAvailable = 30033;
constexpr PROPERTYID kRangeValueValue = 30047;
constexpr PROPERTYID kLiveSetting = 30135;
constexpr PROPERTYID kFullDescription = 30159;
constexpr PROPERTYID kHeadingLevel = 30173;
constexpr PROPERTYID kIsDialog = 30174;

// HeadingLevel values.
constexpr int kHeadingLevelNone = 80050;
constexpr int kHeadingLevel1 = 80051;

// Patterns.
constexpr PATTERNID kInvokePattern = 10000;
constexpr PATTERNID kRangeValuePattern = 10003;

// Events.
constexpr EVENTID kFocusChangedEvent = 20005;
constexpr EVENTID kInvokedEvent = 20009;
constexpr EVENTID kWindowOpenedEvent = 20016;
constexpr EVENTID kLiveRegionChangedEvent = 20024;

// Errors a provider returns.
constexpr HRESULT kElementNotEnabled = static_cast<HRESULT>(0x80040200);
constexpr HRESULT kElementNotAvailable = static_cast<HRESULT>(0x80040201);

// Notification kinds and processing (UiaRaiseNotificationEvent, Windows 10
// 1709 and later; looked up at run time).
constexpr int kNotificationKindOther = 4;
constexpr int kNotificationImportantMostRecent = 1;
using RaiseNotificationEvent = HRESULT(WINAPI*)(IRawElementProviderSimple* provider, int kind,
                                                int processing, BSTR displayString,
                                                BSTR activityId);

// LiveSetting values.
constexpr int kLiveOff = 0;
constexpr int kLivePolite = 1;

// The first element of a runtime id made by the provider itself.
constexpr int kAppendRuntimeId = 3;

// MSAA's event for a changed live region (Windows 8 and later headers).
constexpr DWORD kEventLiveRegionChanged = 0x8019;

}  // namespace plat::uia

// IInvokeProvider: a control with one plain action (a button).
MIDL_INTERFACE("54fcb24b-e18e-47a2-b4d3-eccbe77599a2")
IInvokeProvider : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};

// IRangeValueProvider: a value in a range (the progress bar).
MIDL_INTERFACE("36dc7aef-33e6-4691-afe1-2be7274b3d33")
IRangeValueProvider : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE SetValue(double val) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Value(double* pRetVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL * pRetVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Maximum(double* pRetVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Minimum(double* pRetVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_LargeChange(double* pRetVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SmallChange(double* pRetVal) = 0;
};

#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(IInvokeProvider, 0x54fcb24b, 0xe18e, 0x47a2, 0xb4, 0xd3, 0xec, 0xcb, 0xe7, 0x75,
                0x99, 0xa2)
__CRT_UUID_DECL(IRangeValueProvider, 0x36dc7aef, 0x33e6, 0x4691, 0xaf, 0xe1, 0x2b, 0xe7, 0x27, 0x4b,
                0x3d, 0x33)
#endif

// The flat client API (the test client reads the tree through it).
typedef void* HUIANODE;

enum UiaConditionType { UiaConditionType_True = 0, UiaConditionType_False = 1 };
struct UiaCondition {
  UiaConditionType ConditionType;
};

enum UiaTreeScope {
  UiaTreeScope_Element = 0x1,
  UiaTreeScope_Children = 0x2,
  UiaTreeScope_Descendants = 0x4,
  UiaTreeScope_Subtree = 0x7
};
enum UiaElementMode { UiaElementMode_None = 0, UiaElementMode_Full = 1 };
struct UiaCacheRequest {
  UiaCondition* pViewCondition;
  UiaTreeScope Scope;
  PROPERTYID* pProperties;
  int cProperties;
  PATTERNID* pPatterns;
  int cPatterns;
  UiaElementMode automationElementMode;
};

extern "C" {
// Provider side.
LRESULT WINAPI UiaReturnRawElementProvider(HWND hwnd, WPARAM wParam, LPARAM lParam,
                                           IRawElementProviderSimple* el);
HRESULT WINAPI UiaHostProviderFromHwnd(HWND hwnd, IRawElementProviderSimple** ppProvider);
HRESULT WINAPI UiaRaiseAutomationEvent(IRawElementProviderSimple* pProvider, EVENTID id);
HRESULT WINAPI UiaRaiseAutomationPropertyChangedEvent(IRawElementProviderSimple* pProvider,
                                                      PROPERTYID id, VARIANT oldValue,
                                                      VARIANT newValue);
BOOL WINAPI UiaClientsAreListening();
HRESULT WINAPI UiaDisconnectProvider(IRawElementProviderSimple* pProvider);
HRESULT WINAPI UiaGetReservedNotSupportedValue(IUnknown** punkNotSupportedValue);

// Client side.
HRESULT WINAPI UiaNodeFromHandle(HWND hwnd, HUIANODE* phnode);
HRESULT WINAPI UiaNavigate(HUIANODE hnode, NavigateDirection direction, UiaCondition* pCondition,
                           UiaCacheRequest* pRequest, SAFEARRAY** ppRequestedData,
                           BSTR* ppTreeStructure);
HRESULT WINAPI UiaGetPropertyValue(HUIANODE hnode, PROPERTYID propertyId, VARIANT* pValue);
HRESULT WINAPI UiaHUiaNodeFromVariant(VARIANT* pvar, HUIANODE* phnode);
BOOL WINAPI UiaNodeRelease(HUIANODE hnode);
}
