#pragma once

#include "button.h"

// A push button that may carry a picture; without one it behaves as TButton.
class TBitBtn : public TButton
{
    Q_OBJECT

public:
    using TButton::TButton;
};
