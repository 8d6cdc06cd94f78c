/* Lists the visible top-level windows of Windows, or of Wine, one a line: the window's class,
   its frame's style bits, whether it has an owner, whether it is minimised or maximised, and
   its text in UTF-8. Given "minimise", "maximise" or "close", it first asks the program's
   windows (of Qt's classes) for that through their system menu's command, as the window menu,
   a window manager or the task bar would, and gives them a moment.
   "geometry" lists the primary monitor's work area and, for each visible window of Qt's
   classes, its outer rectangle and its client size, in pixels. "version FILE" prints a file's
   version resource as Explorer's Properties read it, one "name<TAB>value" a line; "manifest
   FILE" prints the program's manifest as Windows reads it at the start.
   Built and run by test_wine.py beside the program it looks at. */
#include <stdio.h>
#include <string.h>
#include <wchar.h>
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

static void printWide(const wchar_t *wide)
{
    char text[1024];
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, sizeof text, NULL, NULL);
    fputs(text, stdout);
}

static BOOL CALLBACK place(HWND window, LPARAM unused)
{
    (void)unused;
    wchar_t cls[256], text[256];
    GetClassNameW(window, cls, 256);
    GetWindowTextW(window, text, 256);
    RECT outer, client;
    if (!IsWindowVisible(window) || wcsncmp(cls, L"Qt", 2) != 0 || !GetWindowRect(window, &outer) ||
        !GetClientRect(window, &client))
        return TRUE;
    printf("window\t%ld %ld %ld %ld\t%ld %ld\t", outer.left, outer.top, outer.right, outer.bottom,
           client.right, client.bottom);
    printWide(text);
    putchar('\n');
    return TRUE;
}

static int geometry(void)
{
    MONITORINFO info = {.cbSize = sizeof info};
    if (!GetMonitorInfoW(MonitorFromPoint((POINT){0, 0}, MONITOR_DEFAULTTOPRIMARY), &info))
        return 1;
    printf("work\t%ld %ld %ld %ld\n", info.rcWork.left, info.rcWork.top, info.rcWork.right,
           info.rcWork.bottom);
    EnumWindows(place, 0);
    return 0;
}

static int version(const wchar_t *file)
{
    static const wchar_t *const names[] = {L"CompanyName",  L"FileDescription", L"FileVersion",
                                           L"InternalName", L"LegalCopyright",  L"OriginalFilename",
                                           L"ProductName",  L"ProductVersion"};
    static char data[65536];
    const DWORD size = GetFileVersionInfoSizeW(file, NULL);
    struct
    {
        WORD language, codePage;
    } * translation;
    VS_FIXEDFILEINFO *fixed;
    UINT length;
    if (!size || size > sizeof data || !GetFileVersionInfoW(file, 0, size, data) ||
        !VerQueryValueW(data, L"\\VarFileInfo\\Translation", (void **)&translation, &length) ||
        length < sizeof *translation || !VerQueryValueW(data, L"\\", (void **)&fixed, &length))
        return 1;
    printf("translation\t%04x %u\n", translation->language, translation->codePage);
    printf("fixed\t%lu.%lu.%lu.%lu\n", fixed->dwFileVersionMS >> 16,
           fixed->dwFileVersionMS & 0xffff, fixed->dwFileVersionLS >> 16,
           fixed->dwFileVersionLS & 0xffff);
    for (size_t i = 0; i < sizeof names / sizeof *names; ++i) {
        wchar_t path[128];
        wchar_t *value;
        swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language,
                 translation->codePage, names[i]);
        if (VerQueryValueW(data, path, (void **)&value, &length)) {
            printWide(names[i]);
            putchar('\t');
            printWide(value);
            putchar('\n');
        }
    }
    return 0;
}

static int manifest(const wchar_t *file)
{
    HMODULE module = LoadLibraryExW(file, NULL, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC found = module ? FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)) : NULL;
    if (!found)
        return 1;
    fwrite(LockResource(LoadResource(module, found)), 1, SizeofResource(module, found), stdout);
    return 0;
}

int main(void)
{
    // In the program's pixels, not in those Windows gives a program that knows no scale.
    SetProcessDPIAware();
    int argc;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc == 2 && wcscmp(argv[1], L"geometry") == 0)
        return geometry();
    if (argc == 3 && wcscmp(argv[1], L"version") == 0)
        return version(argv[2]);
    if (argc == 3 && wcscmp(argv[1], L"manifest") == 0)
        return manifest(argv[2]);
    if (argc > 1) {
        command = wcscmp(argv[1], L"minimise") == 0   ? SC_MINIMIZE
                  : wcscmp(argv[1], L"maximise") == 0 ? SC_MAXIMIZE
                                                      : SC_CLOSE;
        EnumWindows(ask, 0);
        Sleep(2000);
    }
    EnumWindows(list, 0);
    return 0;
}
