#pragma once

// Keeps what a screen reader holds of the windows in step with the controls shown or hidden
// after the reader first looked, where readers are reached over AT-SPI; does nothing elsewhere.
void keepReadersViewCurrent();
