"""What the end-to-end scripts know of phystest's window: where its controls lie in the
755×492 client area, and the helpers they share for its message boxes and its picture."""

import time

from xsession import wait_until

TITLE = "Тест"
WM_CLASS = ("phystest", "phystest")
CLIENT = (755, 492)
SCREEN = (1024, 768)  # the X screen the scripts start it on

# Points in the client area, clear of the registration panel (168..536 × 168..368) that lies
# over the question area at start, but for the panel's own.
NEXT = (195, 377)  # the next button, 160,360 70×25, below the registration panel; all ten lie there
EXIT = (709, 468)  # "Выход", 672,456 75×25
MEMO = (300, 90)  # the question box, 64,48 601×89
PANEL = (168, 168)
FIELDS = [(PANEL[0] + 88 + 100, PANEL[1] + top + 10) for top in (56, 88, 120)]  # Edit1..3
OK = (PANEL[0] + 152 + 37, PANEL[1] + 160 + 12)

# The bank's texts the scripts look for, copied here once.
OPTIONS_1 = ["Инерция", "Электризация", "Трение", "Электромагнитная индукция", "Испарение"]
STEM_1 = ("1.Генератор тока -  прибор, предназначенный для преобразования \n"
          "механической энергии в электрическую. Какое физическое явление \n"
          "используется при работе генератора тока?")
STEM_2 = ("2.Лёгкое проволочное кольцо подвешено на нити. "
          "При выдвигании из кольца магнита южным полюсом оно будет...:")
WRONG_1 = "Вы ошиблись! Правильный ответ: Электромагнитная индукция;"


def option(n):
    """A point on option button n (1 to 5), left of the panel."""
    return (80, 152 + 40 * (n - 1) + 8)


def dismiss_box(test, app, when, check=None):
    """Waits for the message box to take the keyboard focus, hands it to check, if any, and
    presses Enter on it."""
    x = app.server
    try:
        box = app.wait_for_other_window()
        wait_until(lambda: getattr(x.input_focus(), "id", None) == box.id, app.timeout,
                   "the message box to take the keyboard focus")
    except TimeoutError as e:
        test.fail(f"{when}: {e}\n{app.output()}")
    if check:
        check(box)
    x.key("Return")
    app.wait_until_gone(box)
    time.sleep(0.2)  # a person's pace; input meanwhile would only queue up
    return box


def settled_capture(server, window, area=None, timeout=10.0, blank_allowed=True):
    """The pixels of the window, or of area in it, once they have stopped changing; with
    blank_allowed false, only once they are not all one colour either."""
    previous = [None]

    def stable():
        time.sleep(0.1)
        now = server.capture(window, area)
        same = now == previous[0] and (blank_allowed or len(set(now[::4 * 97])) > 1)
        previous[0] = now
        return now if same else None

    return wait_until(stable, timeout, "the window's picture to settle")
