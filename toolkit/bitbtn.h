#pragma once

#include "button.h"

// A push button that may carry a picture; without one it behaves as TButton.
class TBitBtn : public TButton
{
public:
    using TButton::TButton;
};
