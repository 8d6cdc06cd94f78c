/* Reads the program's windows as a Windows screen reader does, through UI Automation.
     uiaclient tree    the visible top-level windows of Qt's classes, each as a line
                       "window", its client area's left and top on the screen, and then its
                       elements, depth first, one a line: depth, control type, name,
                       AutomationId, bounding rectangle (left, top, width, height), enabled,
                       offscreen, has the keyboard focus
     uiaclient focus   "ready" once it listens, then each focus-changed event as a line:
                       control type, name; until its standard input ends
   Fields are separated by tabs, text in UTF-8 with backslash, tab and line breaks escaped.
   Every element is read by walking FindAll over children: Wine's control patterns and its
   GetFocusedElement are stubs, and so are its conditions on strings.
   Built and run by test_uia.py beside the program it reads. */
#define COBJMACROS
#include <initguid.h>
#include <stdio.h>
#include <string.h>
#include <uiautomation.h>
#include <windows.h>

static IUIAutomation *automation;
static CRITICAL_SECTION printing;

static void print_text(const wchar_t *text)
{
    char utf8[4];
    for (const wchar_t *c = text ? text : L""; *c; ++c) {
        if (*c == L'\\' || *c == L'\t' || *c == L'\n' || *c == L'\r') {
            putchar('\\');
            putchar(*c == L'\\' ? '\\' : *c == L'\t' ? 't' : *c == L'\n' ? 'n' : 'r');
            continue;
        }
        /* A surrogate pair is converted as one. */
        int units = IS_HIGH_SURROGATE(*c) && IS_LOW_SURROGATE(c[1]) ? 2 : 1;
        int length = WideCharToMultiByte(CP_UTF8, 0, c, units, utf8, sizeof utf8, NULL, NULL);
        fwrite(utf8, 1, (size_t)length, stdout);
        c += units - 1;
    }
}

static void print_name_and_type(IUIAutomationElement *element)
{
    CONTROLTYPEID type = 0;
    BSTR name = NULL;
    IUIAutomationElement_get_CurrentControlType(element, &type);
    IUIAutomationElement_get_CurrentName(element, &name);
    printf("%d\t", (int)type);
    print_text(name);
    SysFreeString(name);
}

/* Each property is read as a value, with default values: Wine 10 answers neither the flags'
   own getters nor GetCurrentPropertyValue (E_NOTIMPL). */
static VARIANT property(IUIAutomationElement *element, PROPERTYID id)
{
    VARIANT value;
    VariantInit(&value);
    IUIAutomationElement_GetCurrentPropertyValueEx(element, id, FALSE, &value);
    return value;
}

static void print_flag(IUIAutomationElement *element, PROPERTYID id)
{
    VARIANT value = property(element, id);
    printf("\t%d", value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE);
    VariantClear(&value);
}

static void print_tree(IUIAutomationElement *element, IUIAutomationCondition *all, int depth)
{
    printf("%d\t", depth);
    print_name_and_type(element);
    VARIANT id = property(element, UIA_AutomationIdPropertyId);
    putchar('\t');
    print_text(id.vt == VT_BSTR ? id.bstrVal : NULL);
    VariantClear(&id);
    RECT r = {0, 0, 0, 0};
    IUIAutomationElement_get_CurrentBoundingRectangle(element, &r);
    printf("\t%ld\t%ld\t%ld\t%ld", r.left, r.top, r.right - r.left, r.bottom - r.top);
    print_flag(element, UIA_IsEnabledPropertyId);
    print_flag(element, UIA_IsOffscreenPropertyId);
    print_flag(element, UIA_HasKeyboardFocusPropertyId);
    putchar('\n');

    IUIAutomationElementArray *children = NULL;
    int count = 0;
    if (FAILED(IUIAutomationElement_FindAll(element, TreeScope_Children, all, &children)) ||
        !children)
        return;
    IUIAutomationElementArray_get_Length(children, &count);
    for (int i = 0; i < count; ++i) {
        IUIAutomationElement *child = NULL;
        if (SUCCEEDED(IUIAutomationElementArray_GetElement(children, i, &child)) && child) {
            print_tree(child, all, depth + 1);
            IUIAutomationElement_Release(child);
        }
    }
    IUIAutomationElementArray_Release(children);
}

static BOOL CALLBACK print_window(HWND window, LPARAM all)
{
    wchar_t cls[256];
    GetClassNameW(window, cls, 256);
    if (!IsWindowVisible(window) || wcsncmp(cls, L"Qt", 2) != 0)
        return TRUE;
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    printf("window\t%ld\t%ld\n", origin.x, origin.y);
    IUIAutomationElement *element = NULL;
    if (SUCCEEDED(IUIAutomation_ElementFromHandle(automation, window, &element)) && element) {
        print_tree(element, (IUIAutomationCondition *)all, 0);
        IUIAutomationElement_Release(element);
    }
    return TRUE;
}

/* The focus-changed handler: a COM object of one interface, never freed before the end. */
static HRESULT STDMETHODCALLTYPE query(IUIAutomationFocusChangedEventHandler *self, REFIID iid,
                                       void **out)
{
    if (IsEqualIID(iid, &IID_IUnknown) ||
        IsEqualIID(iid, &IID_IUIAutomationFocusChangedEventHandler)) {
        *out = self;
        return S_OK;
    }
    *out = NULL;
    return E_NOINTERFACE;
}

static ULONG STDMETHODCALLTYPE reference(IUIAutomationFocusChangedEventHandler *self)
{
    (void)self;
    return 1;
}

static HRESULT STDMETHODCALLTYPE focus_changed(IUIAutomationFocusChangedEventHandler *self,
                                               IUIAutomationElement *element)
{
    (void)self;
    EnterCriticalSection(&printing);
    print_name_and_type(element);
    putchar('\n');
    fflush(stdout);
    LeaveCriticalSection(&printing);
    return S_OK;
}

static IUIAutomationFocusChangedEventHandlerVtbl handler_calls = {query, reference, reference,
                                                                  focus_changed};
static IUIAutomationFocusChangedEventHandler handler = {&handler_calls};

int main(int argc, char **argv)
{
    if (argc != 2 || (strcmp(argv[1], "tree") != 0 && strcmp(argv[1], "focus") != 0)) {
        fputs("usage: uiaclient tree|focus\n", stderr);
        return 2;
    }
    HRESULT status = CoInitializeEx(NULL, COINIT_MULTITHREADED);
    if (SUCCEEDED(status))
        status = CoCreateInstance(&CLSID_CUIAutomation, NULL, CLSCTX_INPROC_SERVER,
                                  &IID_IUIAutomation, (void **)&automation);
    if (FAILED(status)) {
        fprintf(stderr, "no UI Automation: %08lx\n", (unsigned long)status);
        return 1;
    }
    InitializeCriticalSection(&printing);
    if (strcmp(argv[1], "tree") == 0) {
        IUIAutomationCondition *all = NULL;
        IUIAutomation_CreateTrueCondition(automation, &all);
        EnumWindows(print_window, (LPARAM)all);
        fflush(stdout);
        IUIAutomationCondition_Release(all);
    } else {
        status = IUIAutomation_AddFocusChangedEventHandler(automation, NULL, &handler);
        if (FAILED(status)) {
            fprintf(stderr, "no focus-changed events: %08lx\n", (unsigned long)status);
            return 1;
        }
        EnterCriticalSection(&printing);
        puts("ready");
        fflush(stdout);
        LeaveCriticalSection(&printing);
        char line[64];
        while (fgets(line, sizeof line, stdin))
            ;
        IUIAutomation_RemoveAllEventHandlers(automation);
    }
    IUIAutomation_Release(automation);
    CoUninitialize();
    return 0;
}
