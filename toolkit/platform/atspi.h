#pragma once

// Keeps what a screen reader holds of the windows in step with the controls shown or hidden
// after the reader first looked, and tells readers of a Qt that passes on no object attributes
// the set of each option button, and of a Qt that passes on no reading order that order, where
// readers are reached over AT-SPI; there, too, no reader's call of a text range or a press can
// hold the program, and an edit refused is answered so. Does nothing elsewhere.
void keepReadersViewCurrent();
