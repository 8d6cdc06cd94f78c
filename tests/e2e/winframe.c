/* Lists the visible top-level windows of Windows, or of Wine, one a line: the window's class,
   its frame's style bits, whether it has an owner, and its text in UTF-8.
   Built and run by test_wine.py beside the program it looks at. */
#include <stdio.h>
#include <windows.h>

static BOOL CALLBACK list(HWND window, LPARAM unused)
{
    (void)unused;
    if (!IsWindowVisible(window))
        return TRUE;
    wchar_t wide[256], cls[256];
    char text[1024];
    GetWindowTextW(window, wide, 256);
    GetClassNameW(window, cls, 256);
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, sizeof text, NULL, NULL);
    char clsText[256];
    WideCharToMultiByte(CP_UTF8, 0, cls, -1, clsText, sizeof clsText, NULL, NULL);
    printf("%s\t%08lx\t%08lx\t%d\t%s\n", clsText, (unsigned long)GetWindowLongW(window, GWL_STYLE),
           (unsigned long)GetWindowLongW(window, GWL_EXSTYLE), GetWindow(window, GW_OWNER) != NULL,
           text);
    return TRUE;
}

int main(void)
{
    EnumWindows(list, 0);
    return 0;
}
