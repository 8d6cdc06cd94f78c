/* Lists the visible top-level windows of Windows, or of Wine, one a line: the window's class,
   its frame's style bits, whether it has an owner, whether it is minimised or maximised, and
   its text in UTF-8. Given "minimise", "maximise" or "close", it first asks the program's
   windows (of Qt's classes) for that through their system menu's command, as the window menu,
   a window manager or the task bar would, and gives them a moment.
   Built and run by test_wine.py beside the program it looks at. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

static WPARAM command;

static BOOL CALLBACK ask(HWND window, LPARAM unused)
{
    (void)unused;
    wchar_t cls[256];
    GetClassNameW(window, cls, 256);
    if (IsWindowVisible(window) && wcsncmp(cls, L"Qt", 2) == 0)
        PostMessageW(window, WM_SYSCOMMAND, command, 0);
    return TRUE;
}

static BOOL CALLBACK list(HWND window, LPARAM unused)
{
    (void)unused;
    if (!IsWindowVisible(window))
        return TRUE;
    wchar_t wide[256], cls[256];
    char text[1024], clsText[256];
    GetWindowTextW(window, wide, 256);
    GetClassNameW(window, cls, 256);
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, sizeof text, NULL, NULL);
    WideCharToMultiByte(CP_UTF8, 0, cls, -1, clsText, sizeof clsText, NULL, NULL);
    const char *state = IsIconic(window) ? "minimised" : IsZoomed(window) ? "maximised" : "normal";
    printf("%s\t%08lx\t%08lx\t%d\t%s\t%s\n", clsText,
           (unsigned long)GetWindowLongW(window, GWL_STYLE),
           (unsigned long)GetWindowLongW(window, GWL_EXSTYLE), GetWindow(window, GW_OWNER) != NULL,
           state, text);
    return TRUE;
}

int main(int argc, char **argv)
{
    if (argc > 1) {
        command = strcmp(argv[1], "minimise") == 0   ? SC_MINIMIZE
                  : strcmp(argv[1], "maximise") == 0 ? SC_MAXIMIZE
                                                     : SC_CLOSE;
        EnumWindows(ask, 0);
        Sleep(2000);
    }
    EnumWindows(list, 0);
    return 0;
}
