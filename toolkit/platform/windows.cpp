/*
 * Gives dialogs their frame, and supplies a link colour and the program's path, each by a Windows
 * branch or a portable one chosen at compile time. The frame takes two steps: the flags go to Qt,
 * then the native window is altered through its handle.
 */
#include "platform/windows.h"

#include <QCoreApplication>
#include <QFile>
#include <QPalette>
#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

Qt::WindowFlags dialogFrameFlags(Qt::WindowType type)
{
    const Qt::WindowFlags frame =
        type | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
#ifdef Q_OS_WIN
    return frame | Qt::MSWindowsFixedSizeDialogHint;
#else
    return frame;
#endif
}

#ifdef Q_OS_WIN

void keepDialogFrameOnWindows(QWidget *window)
{
    // winId() creates the native window if there is none yet, so there is a handle to alter before
    // the first show.
    const auto handle = reinterpret_cast<HWND>(window->winId());
    SetWindowLongPtrW(handle, GWL_EXSTYLE,
                      GetWindowLongPtrW(handle, GWL_EXSTYLE) | WS_EX_DLGMODALFRAME);
    SendMessageW(handle, WM_SETICON, ICON_SMALL, 0);
    SendMessageW(handle, WM_SETICON, ICON_BIG, 0);
    // Windows falls back on the class's icons when a window has none, so clearing the window's own
    // is not enough.
    SetClassLongPtrW(handle, GCLP_HICON, 0);
    SetClassLongPtrW(handle, GCLP_HICONSM, 0);
    // The frame is drawn anew from the style; its size is the same, a dialog frame's.
    SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

#else

void keepDialogFrameOnWindows(QWidget *) {}

#endif

QColor hotLightColor([[maybe_unused]] const QPalette &palette)
{
#ifdef Q_OS_WIN
    const COLORREF hot = GetSysColor(COLOR_HOTLIGHT);
    return QColor(GetRValue(hot), GetGValue(hot), GetBValue(hot));
#else
    return palette.color(QPalette::Link);
#endif
}

QString programPath([[maybe_unused]] const char *programName)
{
#ifdef Q_OS_WIN
    return QCoreApplication::applicationFilePath();
#else
    return QFile::decodeName(programName);
#endif
}
